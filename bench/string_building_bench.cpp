// Building a text one character at a time, A$=A$+"X" in a loop, to 80,000
// and to 1,000,000 characters (the longest text is 16 MiB): the time of the
// whole run and per character, which stays the same as the text grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/program_text.h"

using namespace vontra;

namespace {

void BM_AppendOneCharacterAtATime(benchmark::State& state) {
    const auto program =
        text_to_lines("10 FOR I=1 TO " + std::to_string(state.range(0)) + "\n20 A$=A$+\"X\"\n30 NEXT I");
    InterpreterCallbacks callbacks;
    callbacks.memory_map = std::make_shared<MemoryMap>(std::string());
    VontraInterpreter interpreter(std::move(callbacks));
    interpreter.run_pacer.enabled = false;
    for (auto _ : state) interpreter.run_program(program);
    state.counters["per_character"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendOneCharacterAtATime)->Arg(80000)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
