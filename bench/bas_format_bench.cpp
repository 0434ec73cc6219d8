// The tokenised program format on a program of 65,000 bytes: reading the
// file, decoding the image's line bodies, and writing the file again.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include "basic/bas_format.h"

using namespace vontra;

namespace {

// The size that the sample program is grown to. It is a lower bound: the last line added may carry
// the total a little past it.
constexpr std::size_t PROGRAM_BYTES = 65000;

// A program of ordinary lines (strings, DATA, comments, loops, functions,
// relations) in the program image's form, grown to about 65,000 bytes.
const std::vector<TokenizedLine>& program_records() {
    // Built on the first call and then shared by the benchmarks. Callers fetch it before their
    // timed loops, so building it is not measured.
    static const std::vector<TokenizedLine> records = [] {
        static const char* const TEMPLATES[] = {
            "PRINT \"HELLO \xC4\x8C" "ESKO\";A$;TAB(5);LEFT$(B$,2):IF A <= 2 THEN GOSUB 100",
            "DATA 1,2.5,\"A,B\",WORD,-7,%FF",
            "REM a comment with words: PRINT is not a keyword here",
            "FOR I = 1 TO 10 STEP 0.5:A(I) = I * 2 + SIN(I) / 3:NEXT I",
            "IF X <> Y AND NOT Z OR W >= 3 THEN PRINT \"NO\" ELSE GOTO 10",
            "SOUND 440,100:CLICK 3:POKE 51257,0:PRINT PEEK(257);CHR$(65)",
        };
        std::vector<TokenizedLine> out;
        std::size_t part = 2;  // the end marker
        for (long long number = 10; part < PROGRAM_BYTES; number += 10) {
            const auto& text = TEMPLATES[(number / 10) % std::size(TEMPLATES)];
            const auto lines = text_to_lines(std::to_string(number) + " " + text);
            TokenizedLine record{number, tokenize_line_tokens_to_bytes(lines.front().tokens)};
            // Counts 5 bytes for each record besides its body. The size must be read here, before
            // the record is moved into the list.
            part += record.body.size() + 5;
            out.push_back(std::move(record));
        }
        return out;
    }();
    return records;
}

const Bytes& program_file() {
    static const Bytes file = serialize_tokenized_program_lines(program_records());
    return file;
}

void BM_ParseBasBytes(benchmark::State& state) {
    const Bytes& file = program_file();
    std::size_t lines = 0;
    for (auto _ : state) {
        BasParseResult r = parse_bas_bytes(file);
        lines = r.lines_list.size();
        benchmark::DoNotOptimize(r);
    }
    // Iterations times file size, so that the report shows throughput in bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_ParseBasBytes)->Unit(benchmark::kMillisecond);

void BM_ParseBasFile(benchmark::State& state) {
    const Bytes& file = program_file();
    // The process id keeps two benchmark runs at the same time from writing to or removing each
    // other's file.
    const auto path = std::filesystem::temp_directory_path() / ("bas_bench_" + std::to_string(::getpid()) + ".bas");
    {
        // The inner block closes the stream, which flushes the file to disk before the first parse
        // reads it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    for (auto _ : state) benchmark::DoNotOptimize(parse_bas_file(path.string()));
    // Only after the loop, as each iteration opens the file again by its path.
    std::filesystem::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ParseBasFile)->Unit(benchmark::kMillisecond);

// The refresh after a POKE decodes every body of the image.
void BM_DetokenizeImageBodies(benchmark::State& state) {
    const auto& records = program_records();
    // One iteration decodes the whole program, so the time reported is for all the bodies
    // together.
    for (auto _ : state)
        for (const TokenizedLine& record : records) benchmark::DoNotOptimize(detokenize_line_bytes_to_tokens(record.body));
}
BENCHMARK(BM_DetokenizeImageBodies)->Unit(benchmark::kMillisecond);

// Writing the program again by tokenising its lines.
void BM_SerializeProgramLines(benchmark::State& state) {
    std::map<long long, VontraBasicLine> program;
    // Parsed once, outside the timed loop. The key is read before the line's contents are moved
    // into the map, which keeps the lines in ascending order of number; a repeated number would
    // replace the earlier line.
    for (VontraBasicLine& line : parse_bas_bytes(program_file()).lines_list) program[*line.line_number] = std::move(line);
    for (auto _ : state) benchmark::DoNotOptimize(serialize_program_lines(program));
}
BENCHMARK(BM_SerializeProgramLines)->Unit(benchmark::kMillisecond);

}  // namespace
