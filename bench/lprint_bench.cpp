// How long one LPRINT job holds the GUI thread: the pages of a 100-line job
// laid out and printed into a PostScript file (what _send_text_to_printer
// does before it hands the job to the job thread). Target: well under
// 100 ms, so that keys typed meanwhile are answered at once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "console/lprint_printout.h"
#include "tests/support/gui_app.h"

using namespace vontra;

namespace {

void BM_HundredLineJobDocument(benchmark::State& state) {
    testing::ensure_gui_app();
    std::string text;
    for (int i = 1; i <= 100; ++i) text += "LINE " + std::to_string(i) + " PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ 1234567890\n";
    for (auto _ : state) {
        const LprintDocument document = make_lprint_document(text, "LPRINT", wxSize(96, 96));
        if (!document.failure.empty()) state.SkipWithError(document.failure.c_str());
        std::filesystem::remove(document.path);
    }
}
BENCHMARK(BM_HundredLineJobDocument)->Unit(benchmark::kMillisecond);

}  // namespace
