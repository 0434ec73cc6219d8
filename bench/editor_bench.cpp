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
#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "editor/program_files.h"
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

}  // namespace
