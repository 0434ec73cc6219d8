// The run loop's pacing: a two-line loop run paced for 200,000 steps (five
// seconds at 40,000 steps a second), with the steps per second it reached,
// the CPU time the process used for it and how often the run thread woke
// up; the same run in the headless front end, measured for its whole
// process; and the loop unpaced, which gives the engine's raw speed, also
// with texts and array elements stored on every turn (each store is
// counted against the program memory budget).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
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

// The times the calling thread gave up the processor of its own accord
// (each sleep and each wait that had to wait).
double thread_wakeups() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_nvcsw);
}

// Two lines: `first_line` after the line number 10, then the test.
std::string loop_program(long long turns, const std::string& first_line = "I=I+1") {
    return "10 " + first_line + "\n20 IF I<" + std::to_string(turns) + " THEN 10";
}

// Runs `turns` turns of the loop (two steps each) and reports the rate.
void run_loop(benchmark::State& state, bool paced, const std::string& first_line = "I=I+1") {
    const long long turns = state.range(0);
    const auto program = text_to_lines(loop_program(turns, first_line));
    InterpreterCallbacks callbacks;
    callbacks.memory_map = std::make_shared<MemoryMap>(std::string());
    VontraInterpreter interpreter(std::move(callbacks));
    interpreter.run_pacer.enabled = paced;
    double steps = 0, wall = 0, cpu = 0, wakeups = 0;
    for (auto _ : state) {
        const double cpu_start = process_cpu_seconds();
        const double wall_start = wall_seconds();
        const double wakeups_start = thread_wakeups();
        interpreter.run_program(program);
        wall += wall_seconds() - wall_start;
        cpu += process_cpu_seconds() - cpu_start;
        wakeups += thread_wakeups() - wakeups_start;
        steps += 2.0 * static_cast<double>(turns);
    }
    state.counters["steps_per_second"] = steps / wall;
    state.counters["cpu_seconds"] = cpu;
    state.counters["cpu_share_of_a_core"] = cpu / wall;
    state.counters["wakeups_per_second"] = wakeups / wall;
}

void BM_PacedLoop(benchmark::State& state) { run_loop(state, true); }
void BM_UnpacedLoop(benchmark::State& state) { run_loop(state, false); }
void BM_UnpacedStoringLoop(benchmark::State& state) {
    run_loop(state, false, "I=I+1:A$=STR$(I):B$(I-INT(I/10)*10)=A$+\"X\"");
}

// The paced run in vontra-headless, as a user starts it: the whole
// process's CPU time and its voluntary context switches (every thread's
// wake-ups), from start to exit.
void BM_PacedHeadlessProcess(benchmark::State& state) {
    const long long turns = state.range(0);
    const std::string program = loop_program(turns) + "\nRUN\n";
    const std::string headless = (std::filesystem::path(VONTRA_PROGRAM_DIR) / "vontra-headless").string();
    double wall = 0, cpu = 0, wakeups = 0;
    for (auto _ : state) {
        int input[2];
        if (pipe(input) != 0) return state.SkipWithError("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_addclose(&actions, input[1]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(headless.c_str()), nullptr};
        const double wall_start = wall_seconds();
        pid_t child = 0;
        const int spawned = posix_spawn(&child, headless.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        if (spawned != 0) {
            close(input[1]);
            return state.SkipWithError("vontra-headless does not start");
        }
        if (write(input[1], program.data(), program.size()) != static_cast<ssize_t>(program.size()))
            state.SkipWithError("write");
        close(input[1]);
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        wall += wall_seconds() - wall_start;
        cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        wakeups += static_cast<double>(usage.ru_nvcsw);
    }
    state.counters["steps_per_second"] =
        2.0 * static_cast<double>(turns) * static_cast<double>(state.iterations()) / wall;
    state.counters["cpu_share_of_a_core"] = cpu / wall;
    state.counters["wakeups_per_second"] = wakeups / wall;
}

}  // namespace

// 100,000 turns = 200,000 steps: five seconds at the paced rate.
BENCHMARK(BM_PacedLoop)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PacedHeadlessProcess)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpacedLoop)->Arg(60000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpacedStoringLoop)->Arg(60000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
