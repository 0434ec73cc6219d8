// The program editor's work on the key path, on a program of 3,000 lines
// (about the most the emulated memory holds) in a real editor control under
// the benchmark's own X server.
//
// The modified flag: one key (the control's insert or delete and its
// EVT_TEXT) with the flag recomputed as the window does, while typing on
// and while typing and deleting again (the worst case: texts as long as the
// baseline are compared character by character); BM_KeystrokeControlOnly is
// the control alone, so that the difference is the flag's cost. Target:
// under 2 ms a key.
//
// The announcers: each reads the editor afresh, with the caret in the
// middle of the program. Target: under 5 ms each.
//
// The keyboard: one key-down's handling (Right, Down, End, Backspace,
// Ctrl+Right and a letter in turn, the caret in the middle), without what
// it runs later. Target: under 5 ms. And a navigation key's speech on
// espeak-ng: from the key-down of Right to the first sample the device
// plays, less the 10 ms the announcement waits for the control. Target:
// within 30 ms.
//
// Find and go to line: one find next (the editor's text read and folded,
// the match a line on, and one that is nowhere, which searches the whole
// text twice) and one line map. Target: under 10 ms each.
//
// Loading: the longest step that a load of a 3,000-line .txt or .bas file
// hands to the GUI thread (the reading, parsing and loading run on the
// loader thread). Target: under 100 ms.
#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "basic/interpreter.h"
#include "bench/speech_rig.h"
#include "console/delayed_calls.h"
#include "console/interactive_state.h"
#include "editor/program_editor.h"
#include "editor/program_files.h"
#include "speech/speech_calls.h"
#include "tests/support/gui_app.h"

using namespace vontra;

namespace {

std::string program_of_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += std::to_string(i * 10) + " PRINT \"ŘÁDEK\";I;A$\n";
    return text;
}

struct EditorWindow {
    EditorWindow() {
        testing::ensure_gui_app();
        window = new wxFrame(nullptr, wxID_ANY, "bench");
        editor = new wxTextCtrl(window, wxID_ANY, wxString::FromUTF8(program_of_lines(3000)), wxDefaultPosition,
                                wxSize(600, 400), wxTE_MULTILINE | wxTE_RICH2 | wxWANTS_CHARS | wxTE_DONTWRAP);
        window->Show();
        text = std::make_shared<ProgramTextState>();
        ProgramFiles::Dependencies d;
        d.editor = editor;
        d.program_text = text;
        files = std::make_unique<ProgramFiles>(std::move(d));
        editor->SetInsertionPoint(editor->GetLastPosition() / 2);
    }
    ~EditorWindow() {
        files.reset();
        window->Destroy();
        testing::pump_for(std::chrono::milliseconds(20));
    }
    wxFrame* window;
    wxTextCtrl* editor;
    std::shared_ptr<ProgramTextState> text;
    std::unique_ptr<ProgramFiles> files;
};

// `return_to_baseline`: every other key deletes the one before, so that
// half the keys leave a text as long as the baseline (compared character
// by character, the worst case); else every key types on, as a user does.
void type_keys(benchmark::State& state, bool with_flag, bool return_to_baseline) {
    EditorWindow w;
    if (with_flag) w.editor->Bind(wxEVT_TEXT, &ProgramFiles::on_editor_text, w.files.get());
    long typed = 0;
    for (auto _ : state) {
        if (!return_to_baseline || typed++ % 2 == 0) {
            w.editor->WriteText("x");
        } else {
            const long at = w.editor->GetInsertionPoint();
            w.editor->Remove(at - 1, at);
        }
    }
    if (with_flag && !w.text->_editor_dirty && (!return_to_baseline || typed % 2 == 1))
        state.SkipWithError("the flag did not follow");
}

void BM_KeystrokeWithModifiedFlag(benchmark::State& state) { type_keys(state, true, false); }
void BM_KeystrokeTypedAndDeletedWithModifiedFlag(benchmark::State& state) { type_keys(state, true, true); }
void BM_KeystrokeControlOnly(benchmark::State& state) { type_keys(state, false, true); }
BENCHMARK(BM_KeystrokeWithModifiedFlag)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_KeystrokeTypedAndDeletedWithModifiedFlag)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeControlOnly)->Unit(benchmark::kMicrosecond);

struct EditorSpeech {
    EditorSpeech() {
        SpeechCalls::Dependencies s;
        s.tts_queue = tts;
        s.sound_queue = sounds;
        speech = std::make_unique<SpeechCalls>(std::move(s));
        ProgramEditor::Dependencies e;
        e.editor = w.editor;
        e.program_text = w.text;
        e.speech = speech.get();
        e.sound_queue = sounds;
        editor = std::make_unique<ProgramEditor>(std::move(e));
    }
    void drop_messages() {
        tts->clear();
        sounds->clear();
    }
    EditorWindow w;
    std::shared_ptr<TtsQueue> tts = std::make_shared<TtsQueue>();
    std::shared_ptr<SoundQueue> sounds = std::make_shared<SoundQueue>();
    std::unique_ptr<SpeechCalls> speech;
    std::unique_ptr<ProgramEditor> editor;
};

void announce(benchmark::State& state, void (ProgramEditor::*announcer)()) {
    EditorSpeech s;
    const long middle = s.w.editor->GetLastPosition() / 2;
    // A few lines selected: the selection announcer reads them.
    s.w.editor->SetSelection(middle, middle + 100);
    for (auto _ : state) {
        s.w.editor->SetInsertionPoint(middle);
        if (announcer == &ProgramEditor::_handle_editor_selection_change) {
            s.w.editor->SetSelection(middle, middle + 100);
            s.editor->last_selection_from = s.editor->last_selection_to = -1;
        }
        (s.editor.get()->*announcer)();
        s.drop_messages();
    }
}

void BM_AnnounceCharacter(benchmark::State& state) { announce(state, &ProgramEditor::_announce_editor_char_at_cursor); }
void BM_AnnounceWord(benchmark::State& state) { announce(state, &ProgramEditor::_announce_editor_word_at_cursor); }
void BM_AnnounceLine(benchmark::State& state) { announce(state, &ProgramEditor::_announce_editor_current_line); }
void BM_AnnounceSelection(benchmark::State& state) { announce(state, &ProgramEditor::_handle_editor_selection_change); }
BENCHMARK(BM_AnnounceCharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnnounceWord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnnounceLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnnounceSelection)->Unit(benchmark::kMicrosecond);

wxKeyEvent key_down(wxWindow* target, int code, bool ctrl = false) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_controlDown = ctrl;
    if (code >= 'A' && code <= 'Z') event.m_uniChar = static_cast<wxChar>(code);
    event.SetEventObject(target);
    return event;
}

void BM_KeyDownHandling(benchmark::State& state) {
    // The announcements it arms run in virtual time, outside the measure.
    auto clock = std::make_shared<ManualClock>();
    DelayedCalls::ScopedVirtualTime virtual_time(clock);
    EditorSpeech s;
    const long middle = s.w.editor->GetLastPosition() / 2;
    const std::pair<int, bool> keys[] = {{WXK_RIGHT, false}, {WXK_DOWN, false}, {WXK_END, false},
                                         {WXK_BACK, false},  {WXK_RIGHT, true}, {'Q', false}};
    size_t n = 0;
    for (auto _ : state) {
        s.w.editor->SetInsertionPoint(middle);
        const auto [code, ctrl] = keys[n++ % std::size(keys)];
        wxKeyEvent event = key_down(s.w.editor, code, ctrl);
        const auto start = std::chrono::steady_clock::now();
        s.editor->on_editor_key_down(event);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        clock->advance(std::chrono::milliseconds(50));
        s.drop_messages();
    }
}
BENCHMARK(BM_KeyDownHandling)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_NavigationKeyToFirstSample(benchmark::State& state) {
    bench::SpeechRig rig;
    if (!rig.start(state)) return;
    EditorWindow w;
    auto sounds = std::make_shared<SoundQueue>();
    SpeechCalls::Dependencies sd;
    sd.tts_queue = rig.queue;
    sd.sound_queue = sounds;
    SpeechCalls speech(std::move(sd));
    ProgramEditor::Dependencies e;
    e.editor = w.editor;
    e.program_text = w.text;
    e.speech = &speech;
    e.sound_queue = sounds;
    e.tts_queue = rig.queue;
    ProgramEditor editor(std::move(e));
    // The letters of PRINT on a line in the middle: spoken plainly, not as
    // a line's last character.
    const long print = w.editor->XYToPosition(0, 1500) + 6;  // "15010 PRINT"
    std::vector<double> ms;
    for (auto _ : state) {
        rig.silence();
        // Anywhere inside a device buffer.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + (ms.size() * 1370) % 11000));
        w.editor->SetInsertionPoint(print + static_cast<long>(ms.size() % 5));
        rig.first_sound_ns = 0;
        rig.watch_sound = true;
        const int64_t t0 = bench::SpeechRig::now_ns();
        wxKeyEvent event = key_down(w.editor, WXK_RIGHT);
        editor.on_editor_key_down(event);
        testing::pump_until([&] { return rig.first_sound_ns.load() != 0; }, std::chrono::seconds(2));
        const double seconds = rig.first_sound_ns ? static_cast<double>(rig.first_sound_ns - t0) / 1e9 : 2.0;
        const double beyond_delay = seconds - 0.010;
        state.SetIterationTime(beyond_delay);
        ms.push_back(beyond_delay * 1000);
        sounds->clear();
    }
    bench::report(state, ms);
}
BENCHMARK(BM_NavigationKeyToFirstSample)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

void find_next(benchmark::State& state, const std::string& needle) {
    auto clock = std::make_shared<ManualClock>();
    DelayedCalls::ScopedVirtualTime virtual_time(clock);
    EditorSpeech s;
    const long middle = s.w.editor->GetLastPosition() / 2;
    s.editor->_search_text = needle;
    for (auto _ : state) {
        s.w.editor->SetInsertionPoint(middle);
        s.editor->on_find_next();
        state.PauseTiming();
        clock->advance(std::chrono::milliseconds(50));
        s.drop_messages();
        state.ResumeTiming();
    }
}
void BM_FindNext(benchmark::State& state) { find_next(state, "řádek\";i"); }
void BM_FindNextNowhere(benchmark::State& state) { find_next(state, "GOSUB"); }
BENCHMARK(BM_FindNext)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextNowhere)->Unit(benchmark::kMillisecond);

void BM_ProgramLineMap(benchmark::State& state) {
    EditorSpeech s;
    for (auto _ : state) {
        const auto lines = s.editor->_get_program_line_map();
        if (lines.size() != 3000) state.SkipWithError("not every line was found");
    }
}
BENCHMARK(BM_ProgramLineMap)->Unit(benchmark::kMillisecond);

void load_steps(benchmark::State& state, bool tokenised) {
    EditorWindow w;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vontra_editor_bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / (tokenised ? "big.bas" : "big.txt");
    VontraInterpreter interpreter;
    if (tokenised) {
        interpreter.load_program(numbered_program_lines(program_of_lines(3000)));
        const Bytes bytes = interpreter.serialize_program();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    } else {
        std::ofstream(path, std::ios::binary) << program_of_lines(3000);
    }
    std::vector<std::function<void()>> posted;
    ProgramFiles::Dependencies d;
    d.editor = w.editor;
    d.program_text = w.text;
    d.post_to_gui = [&posted](std::function<void()> work) { posted.push_back(std::move(work)); };
    d.interpreter = [&interpreter] { return &interpreter; };
    d.state = std::make_shared<InteractiveState>();
    d.erase_output = [] {};
    d.display_output = [](const std::string&) {};
    d.reset_to_conversational_mode = [](bool) {};
    d.show_error_dialog = [&state](const std::string& message) { state.SkipWithError(message.c_str()); };
    ProgramFiles files(std::move(d));
    w.editor->Bind(wxEVT_TEXT, &ProgramFiles::on_editor_text, &files);
    for (auto _ : state) {
        w.editor->SetValue("10 REM before");
        posted.clear();
        if (tokenised) {
            files._load_program_in_background(path);
        } else {
            files._load_text_program_in_background(path);
        }
        std::chrono::duration<double> longest{0};
        for (auto& step : posted) {
            const auto start = std::chrono::steady_clock::now();
            step();
            longest = std::max<std::chrono::duration<double>>(longest, std::chrono::steady_clock::now() - start);
        }
        state.SetIterationTime(longest.count());
    }
    std::filesystem::remove_all(folder);
}

void BM_LongestGuiStepOfATextLoad(benchmark::State& state) { load_steps(state, false); }
void BM_LongestGuiStepOfABasLoad(benchmark::State& state) { load_steps(state, true); }
BENCHMARK(BM_LongestGuiStepOfATextLoad)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongestGuiStepOfABasLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
