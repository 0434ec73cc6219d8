// Entering a program line by line, as typing it or piping it into the
// headless front end does: 1,000 to 8,000 numbered lines in ascending order,
// each through run_command, with the time per line; and lines entered into
// the middle of a long program, which moves the records after them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/interpreter.h"
#include "basic/memory_map.h"

using namespace vontra;

namespace {

// Short lines, so that 8,000 of them fit the program image (8 bytes each).
std::string program_line(long long number) { return std::to_string(number) + " PRINT I"; }

VontraInterpreter make_interpreter() {
    InterpreterCallbacks callbacks;
    callbacks.memory_map = std::make_shared<MemoryMap>(std::string());
    return VontraInterpreter(std::move(callbacks));
}

std::vector<std::string> program_text(long long lines) {
    std::vector<std::string> text;
    for (long long i = 1; i <= lines; ++i) text.push_back(program_line(i * 8));
    return text;
}

void BM_EnterLinesInOrder(benchmark::State& state) {
    const std::vector<std::string> text = program_text(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        VontraInterpreter interpreter = make_interpreter();
        state.ResumeTiming();
        for (const std::string& line : text) interpreter.run_command(line);
    }
    state.counters["per_line"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnterLinesInOrder)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// 100 lines typed between the lines of a program of 4,000.
void BM_EnterLinesIntoTheMiddle(benchmark::State& state) {
    const std::vector<std::string> text = program_text(4000);
    for (auto _ : state) {
        state.PauseTiming();
        VontraInterpreter interpreter = make_interpreter();
        for (const std::string& line : text) interpreter.run_command(line);
        state.ResumeTiming();
        for (long long i = 0; i < 100; ++i) interpreter.run_command(program_line(16000 + i * 8 + 4));
    }
}
BENCHMARK(BM_EnterLinesIntoTheMiddle)->Unit(benchmark::kMillisecond);

}  // namespace
