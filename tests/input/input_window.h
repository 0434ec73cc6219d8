// A main window for the keyboard's window tests: the recording speech
// engine, and the sound worker stopped once the window is up, so that what
// the keys put on sound_queue stays there for the test to read.
#pragma once

#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lang/lang.h"
#include "lang/language_files.h"
#include "queued_messages.h"
#include "speech/sound_worker.h"
#include "support/window_fixture.h"

namespace vontra::testing {

class InputWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        lang::set_language("en");
        if (ms_per_char != 1) {
            MyFrame::speech_engine_factory = [recording = recording, ms = ms_per_char](const SpeechEngineOptions& o) {
                RecordingSpeechEngine::Options options;
                options.recording = recording;
                options.default_language = o.default_language;
                options.ms_per_char = ms;
                return std::unique_ptr<SpeechEngine>(new RecordingSpeechEngine(std::move(options)));
            };
        }
        write_settings(settings_json);
        make_frame();
        // The greeting first: what the test's keys make is heard after it.
        const std::string greeting = get_app_name() + "\nReady";
        ASSERT_TRUE(pump_until([&] {
            const auto said = spoken();
            return std::find(said.begin(), said.end(), greeting) != said.end();
        }));
        settle();
        frame->sound_worker->stop();
        frame->sound_queue->clear();
    }

    // How long the recording engine speaks a character, and the settings
    // file; set before SetUp.
    double ms_per_char = 1;
    std::string settings_json = R"({"language": "en", "check_updates_on_start": false, "collect_analytics": false})";

    // Puts `program` into the editor and runs it; returns once it runs with
    // the three controls disabled and the key sink holding the focus.
    void start_run(const std::string& program) {
        frame->Raise();
        frame->editor->SetValue(wxString::FromUTF8(program));
        frame->run_program();
        ASSERT_TRUE(
            pump_until([&] { return frame->interpreter->_is_running && wxWindow::FindFocus() == frame->key_sink; }));
        // (An INPUT gives the input line back at once.)
        ASSERT_TRUE(frame->inline_input_active || !frame->input_field->IsEnabled());
        ASSERT_FALSE(frame->editor->IsEnabled());
        ASSERT_FALSE(frame->output_text->IsEnabled());
    }
    std::string console() const { return frame->output_text->GetValue().utf8_string(); }
    // Waits until the console holds `line` as a line of its own.
    bool console_has_line(const std::string& line) {
        return pump_until([&] { return ("\n" + console()).find("\n" + line + "\n") != std::string::npos; });
    }

    // Gives `w` the keyboard focus (the window raised first, so that keys
    // of the test's X server reach it).
    bool focus(wxWindow* w) {
        frame->Raise();
        w->SetFocus();
        return pump_until([&] { return wxWindow::FindFocus() == w; });
    }
    // The words spoken since `from` (an index into the Speak calls).
    std::vector<std::string> spoken_since(size_t from) const {
        const auto calls = recording->speaks();
        std::vector<std::string> words;
        for (size_t i = from; i < calls.size(); ++i)
            if (!calls[i].spoken.empty()) words.push_back(calls[i].spoken);
        return words;
    }
    // Waits until `n` texts have been spoken since `from` (the cuts of
    // the Ctrl key, which speak nothing, are not counted).
    bool heard(size_t from, size_t n) {
        return pump_until([&] { return spoken_since(from).size() >= n; });
    }
    std::vector<std::string> sounds() { return take_all(*frame->sound_queue); }

    // Real key presses through the test's X server (made once the toolkit runs).
    wxUIActionSimulator& keys() {
        if (!keys_) keys_ = std::make_unique<wxUIActionSimulator>();
        return *keys_;
    }

private:
    std::unique_ptr<wxUIActionSimulator> keys_;
};

}  // namespace vontra::testing
