// How long the text viewer keeps its user waiting:
// - on a long text (20,000 lines), from the arrival of a fetched body to its
//   first line queued for speech (decoding, showing, the first line);
//   target: under 200 ms;
// - while it reads 1,000 lines aloud through the speech worker (with the
//   recording engine), the silence between the end of one line and the
//   start of the next, from the engine's log; target: under 30 ms;
// - an arrow key pressed for real (XTest) in that long text, to its first
//   speech message queued (the 10 ms wait for the control included), once
//   the text has settled and right after it was shown; target: under 30 ms;
// - F3 through the whole long text (the one occurrence is behind the caret,
//   so every line is searched and the search wraps); target: under 100 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <wx/textctrl.h>

#include "dialogs/text_decoding.h"
#include "dialogs/text_viewer_dialog.h"
#include "platform/recording_speech_engine.h"
#include "speech/speech_worker.h"
#include "tests/support/gui_app.h"

// Last: X11 defines macros that other headers would trip over.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

void BM_ReadingGapsBetweenLines(benchmark::State& state) {
    if (!gui_ready(state)) return;
    constexpr int READ_LINES = 1000;
    constexpr double MS_PER_CHAR = 1;
    std::string text;
    for (int i = 0; i < READ_LINES; ++i) text += "Line " + std::to_string(i) + " of it\n";
    double worst = 0, total = 0;
    int gaps = 0;
    for (auto _ : state) {
        auto recording = std::make_shared<SpeechRecording>();
        auto tts_queue = std::make_shared<TtsQueue>();
        auto interrupt = make_event();
        SpeechWorker::Dependencies d;
        d.tts_queue = tts_queue;
        d.tts_interrupt_event = interrupt;
        d.tts_thread_stop_event = make_event();
        d.make_speaker = [recording] {
            RecordingSpeechEngine::Options o;
            o.recording = recording;
            o.ms_per_char = MS_PER_CHAR;
            return std::unique_ptr<SpeechEngine>(std::make_unique<RecordingSpeechEngine>(std::move(o)));
        };
        d.call_after = [](std::function<void()> f) { wxTheApp->CallAfter(std::move(f)); };
        SpeechWorker worker(std::move(d));
        worker.start();
        auto* viewer = new TextViewerDialog(nullptr, "Instructions", std::nullopt, tts_queue, interrupt,
                                            std::make_shared<SoundQueue>(), nullptr, true, text);
        viewer->Show();
        testing::pump_until([&] { return !viewer->_reading; }, std::chrono::minutes(2));
        viewer->Destroy();
        testing::pump_for(std::chrono::milliseconds(5));
        worker.stop();
        std::vector<SpeechRecording::Call> speaks;
        for (auto& call : recording->speaks())
            if (!call.text.empty()) speaks.push_back(std::move(call));
        if (speaks.size() != READ_LINES) state.SkipWithError(("lines lost: " + std::to_string(speaks.size())).c_str());
        for (size_t i = 1; i < speaks.size(); ++i) {
            const double end = speaks[i - 1].t * 1000 + speaks[i - 1].spoken.size() * MS_PER_CHAR;
            const double gap = speaks[i].t * 1000 - end;
            worst = std::max(worst, gap);
            total += gap;
            ++gaps;
        }
    }
    state.counters["worst_gap_ms"] = worst;
    state.counters["mean_gap_ms"] = gaps ? total / gaps : 0;
}

// A long text shown in a viewer that has the focus.
struct ShownViewer {
    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    TextViewerDialog* dialog;
    ShownViewer()
        : dialog(new TextViewerDialog(nullptr, "Instructions", std::nullopt, tts_queue, make_event(),
                                      std::make_shared<SoundQueue>(), nullptr, false,
                                      _fix_newlines(_detect_and_decode_text(fetched_body())))) {
        dialog->Show();
        testing::pump_until([&] { return !tts_queue->empty(); });
        dialog->Raise();
        dialog->text_ctrl->SetFocus();
        testing::pump_until([&] { return wxWindow::FindFocus() == dialog->text_ctrl; });
    }
    ~ShownViewer() {
        dialog->Destroy();
        testing::pump_for(std::chrono::milliseconds(5));
    }
    bool speech_queued() {
        bool found = false;
        while (auto m = tts_queue->get_nowait()) found = found || std::holds_alternative<msg::SPEAK_PURGE>(*m);
        return found;
    }
};

// Presses and releases a key through XTest on its own connection to the
// X server, as a keyboard would; returns at once.
class XKeys {
public:
    XKeys() : display_(XOpenDisplay(nullptr)) {}
    ~XKeys() {
        if (display_) XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    void press(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
    }

private:
    Display* display_;
};

// Arg 0: the text has settled; arg 1: each key comes right after a long
// text was shown (its layout still runs).
void BM_ArrowKeyToFirstSpeech(benchmark::State& state) {
    if (!gui_ready(state)) return;
    const bool fresh = state.range(0) == 1;
    XKeys keys;
    if (!keys.ok()) {
        state.SkipWithError("no X connection");
        return;
    }
    std::unique_ptr<ShownViewer> viewer;
    if (!fresh) {
        viewer = std::make_unique<ShownViewer>();
        // The caret in the middle, scrolled to and laid out.
        viewer->dialog->text_ctrl->SetInsertionPoint(viewer->dialog->text_ctrl->XYToPosition(1, LINES / 2));
        testing::pump_for(std::chrono::seconds(2));
    }
    std::vector<double> times;
    for (auto _ : state) {
        if (fresh) {
            viewer.reset();
            viewer = std::make_unique<ShownViewer>();
        } else {
            testing::pump_for(std::chrono::milliseconds(20));
        }
        viewer->speech_queued();
        const auto start = std::chrono::steady_clock::now();
        keys.press(fresh || times.size() % 2 ? XK_Down : XK_Up);
        if (!testing::pump_until([&] { return viewer->speech_queued(); }, std::chrono::seconds(5)))
            state.SkipWithError("nothing spoken");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times.empty() ? 0 : times[times.size() / 2];
    state.counters["worst_ms"] = times.empty() ? 0 : times.back();
}

void BM_FindNextThroughTheWholeText(benchmark::State& state) {
    if (!gui_ready(state)) return;
    ShownViewer viewer;
    TextViewerDialog* dialog = viewer.dialog;
    dialog->_search_text = "řádek 0:";  // line 0 only
    for (auto _ : state) {
        dialog->text_ctrl->SetInsertionPoint(0);
        dialog->on_find_next();
        if (dialog->text_ctrl->GetInsertionPoint() != 0) state.SkipWithError("not found again");
        state.PauseTiming();
        testing::pump_for(std::chrono::milliseconds(15));
        viewer.speech_queued();
        state.ResumeTiming();
    }
    state.counters["lines"] = LINES;
}

}  // namespace

BENCHMARK(BM_ArrowKeyToFirstSpeech)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FindNextThroughTheWholeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchedTextToFirstLineQueued)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadingGapsBetweenLines)->Unit(benchmark::kMillisecond)->Iterations(1);
