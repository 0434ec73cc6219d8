// How soon the input line answers a key: the main window built as a user
// starts it (an X server of its own, a fresh per-user folder, the recording
// speech engine), keys pressed for real (XTest) in its input line, and the
// time from the key's arrival at the input line to the engine's Speak call
// of what the key says. 50 presses each of Left, Right, Home and Backspace;
// the minimum and the median in ms. Targets: 30 ms, and 60 ms for
// Backspace, whose character is spoken 30 ms after the key on purpose.
#include <benchmark/benchmark.h>

#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/my_frame.h"
#include "lang/paths.h"
#include "platform/recording_speech_engine.h"
#include "tests/support/gui_app.h"
#include "tests/support/temp_dir.h"

using namespace vontra;
using namespace std::chrono_literals;

namespace {

constexpr int PRESSES = 50;

// Notes, on the recording's clock, when the input line gets a key-down.
struct KeyDownClock : wxEventFilter {
    KeyDownClock(wxWindow* w, std::shared_ptr<SpeechRecording> r) : window(w), recording(std::move(r)) {}
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventObject() == window && event.GetEventType() == wxEVT_KEY_DOWN) {
            last_down = recording->seconds();
            ++downs;
        }
        return Event_Skip;
    }
    wxWindow* window;
    std::shared_ptr<SpeechRecording> recording;
    double last_down = 0;
    int downs = 0;
};

struct Window {
    testing::TempDir home;
    std::shared_ptr<SpeechRecording> recording = std::make_shared<SpeechRecording>();
    MyFrame* frame = nullptr;

    bool open() {
        setenv("APPDATA", home.file("appdata").c_str(), 1);
        setenv("HOME", home.path().c_str(), 1);
        set_app_dir(VONTRA_PROGRAM_DIR);
        MyFrame::speech_engine_factory = [r = recording](const SpeechEngineOptions& options) {
            RecordingSpeechEngine::Options o;
            o.recording = r;
            o.default_language = options.default_language;
            o.ms_per_char = 1;
            return std::unique_ptr<SpeechEngine>(new RecordingSpeechEngine(std::move(o)));
        };
        std::filesystem::create_directories(home.path() / "appdata/Kelbin/VontraBasicInterpreter");
        home.write("appdata/Kelbin/VontraBasicInterpreter/settings.json",
                   R"({"language": "en", "check_updates_on_start": false, "collect_analytics": false})");
        frame = new MyFrame(nullptr, "Vontra", false);
        const bool greeted = testing::pump_until([&] {
            for (const auto& call : recording->speaks())
                if (call.spoken.find("Ready") != std::string::npos) return true;
            return false;
        });
        testing::pump_for(300ms);  // the greeting's own follow-ups
        frame->Raise();
        frame->input_field->SetFocus();
        return greeted && testing::pump_until([&] { return wxWindow::FindFocus() == frame->input_field; });
    }
    ~Window() {
        if (frame) {
            frame->Destroy();
            testing::pump_for(20ms);
        }
        MyFrame::speech_engine_factory = nullptr;
    }
};

// Presses `key` PRESSES times; `prepare` sets the line up before each press.
// The latencies in ms, or none when a press went unheard.
std::vector<double> latencies(Window& w, int key, const std::function<void(wxTextCtrl&, int)>& prepare) {
    KeyDownClock clock(w.frame->input_field, w.recording);
    wxEvtHandler::AddFilter(&clock);
    std::vector<double> out;
    wxUIActionSimulator keys;
    for (int i = 0; i < PRESSES; ++i) {
        prepare(*w.frame->input_field, i);
        testing::pump_for(20ms);
        const size_t before = w.recording->speaks().size();
        const int downs = clock.downs;
        keys.Char(key);
        std::optional<double> said;
        testing::pump_until([&] {
            const auto calls = w.recording->speaks();
            for (size_t k = before; k < calls.size(); ++k)
                if (!calls[k].spoken.empty() && clock.downs > downs && calls[k].t >= clock.last_down) {
                    said = calls[k].t;
                    return true;
                }
            return false;
        });
        if (!said) break;
        out.push_back((*said - clock.last_down) * 1000.0);
    }
    wxEvtHandler::RemoveFilter(&clock);
    return out;
}

void measure(benchmark::State& state, int key, const std::function<void(wxTextCtrl&, int)>& prepare) {
    if (!testing::use_private_display()) {
        state.SkipWithError("no display");
        return;
    }
    testing::ensure_gui_app();
    Window w;
    if (!w.open()) {
        state.SkipWithError("the window did not start");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) ms = latencies(w, key, prepare);
    if (ms.size() != PRESSES) {
        state.SkipWithError("a press was not heard");
        return;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = (ms[PRESSES / 2 - 1] + ms[PRESSES / 2]) / 2;
    state.counters["max_ms"] = ms.back();
}

const std::string kLine = "PRINT \"THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG\";A$;B$;C$";

void BM_Left(benchmark::State& state) {
    measure(state, WXK_LEFT, [](wxTextCtrl& field, int i) {
        if (i == 0) field.ChangeValue(kLine);
        field.SetInsertionPoint(static_cast<long>(kLine.size()) - i);
    });
}
void BM_Right(benchmark::State& state) {
    measure(state, WXK_RIGHT, [](wxTextCtrl& field, int i) {
        if (i == 0) field.ChangeValue(kLine);
        field.SetInsertionPoint(i);
    });
}
void BM_Home(benchmark::State& state) {
    measure(state, WXK_HOME, [](wxTextCtrl& field, int) {
        field.ChangeValue(kLine);
        field.SetInsertionPoint(10);
    });
}
void BM_Backspace(benchmark::State& state) {
    measure(state, WXK_BACK, [](wxTextCtrl& field, int) {
        field.ChangeValue(kLine);
        field.SetInsertionPointEnd();
    });
}

}  // namespace

BENCHMARK(BM_Left)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Right)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Home)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backspace)->Iterations(1)->Unit(benchmark::kMillisecond);
