// How long the text viewer keeps its user waiting on a long text (20,000
// lines): from the arrival of a fetched body to its first line queued for
// speech (decoding, showing, the first line). Target: under 200 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <wx/textctrl.h>

#include "dialogs/text_decoding.h"
#include "dialogs/text_viewer_dialog.h"
#include "tests/support/gui_app.h"

using namespace vontra;

namespace {

constexpr int LINES = 20000;

// A long instruction text as it arrives: Czech UTF-8 with CR LF line ends.
const std::string& fetched_body() {
    static const std::string body = [] {
        std::string b;
        for (int i = 0; i < LINES; ++i)
            b += "Řádek " + std::to_string(i) + ": šipkami se pohybujete po hracím poli, mezerník střílí.\r\n";
        return b;
    }();
    return body;
}

struct Viewer {
    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    TextViewerDialog* dialog;
    // Never shown: its own loading (posted) does not run before it is destroyed.
    Viewer()
        : dialog(new TextViewerDialog(nullptr, "Instructions", std::string("bench.txt"), tts_queue, make_event(),
                                      std::make_shared<SoundQueue>())) {}
    ~Viewer() {
        dialog->Destroy();
        testing::pump_for(std::chrono::milliseconds(1));
    }
};

bool gui_ready(benchmark::State& state) {
    if (!testing::use_private_display()) {
        state.SkipWithError("no display");
        return false;
    }
    testing::ensure_gui_app();
    return true;
}

void BM_FetchedTextToFirstLineQueued(benchmark::State& state) {
    if (!gui_ready(state)) return;
    const std::string& body = fetched_body();
    for (auto _ : state) {
        state.PauseTiming();
        auto viewer = std::make_unique<Viewer>();
        state.ResumeTiming();
        viewer->dialog->_set_text(_fix_newlines(_detect_and_decode_text(body)));
        if (viewer->tts_queue->empty()) state.SkipWithError("nothing queued");
        state.PauseTiming();
        viewer.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = LINES;
}

}  // namespace

BENCHMARK(BM_FetchedTextToFirstLineQueued)->Unit(benchmark::kMillisecond);
