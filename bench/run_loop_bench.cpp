// The run loop's pacing: a two-line loop run paced for about three seconds
// (at most 40,000 steps a second), with the steps per second it reached and
// the CPU time the process used for it; and the same loop unpaced, which
// gives the engine's raw speed, also with texts and array elements stored
// on every turn (each store is counted against the program memory budget).
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/program_text.h"

using namespace vontra;

namespace {

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wall_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs `turns` turns of the loop (two steps each: `first_line` after the
// line number 10, then the test) and reports the rate.
void run_loop(benchmark::State& state, bool paced, const std::string& first_line = "I=I+1") {
    const long long turns = state.range(0);
    const auto program = text_to_lines("10 " + first_line + "\n20 IF I<" + std::to_string(turns) + " THEN 10");
    InterpreterCallbacks callbacks;
    callbacks.memory_map = std::make_shared<MemoryMap>(std::string());
    VontraInterpreter interpreter(std::move(callbacks));
    interpreter.run_pacer.enabled = paced;
    double steps = 0, wall = 0, cpu = 0;
    for (auto _ : state) {
        const double cpu_start = process_cpu_seconds();
        const double wall_start = wall_seconds();
        interpreter.run_program(program);
        wall += wall_seconds() - wall_start;
        cpu += process_cpu_seconds() - cpu_start;
        steps += 2.0 * static_cast<double>(turns);
    }
    state.counters["steps_per_second"] = steps / wall;
    state.counters["cpu_seconds"] = cpu;
    state.counters["cpu_share_of_a_core"] = cpu / wall;
}

void BM_PacedLoop(benchmark::State& state) { run_loop(state, true); }
void BM_UnpacedLoop(benchmark::State& state) { run_loop(state, false); }
void BM_UnpacedStoringLoop(benchmark::State& state) {
    run_loop(state, false, "I=I+1:A$=STR$(I):B$(I-INT(I/10)*10)=A$+\"X\"");
}

}  // namespace

// 60,000 turns = 120,000 steps: three seconds at the paced rate.
BENCHMARK(BM_PacedLoop)->Arg(60000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpacedLoop)->Arg(60000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpacedStoringLoop)->Arg(60000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
