// Main windows built inside the test process, under the test's X server:
// each test gets a private per-user folder and home and a recording speech
// engine; support/gui_app.h starts the toolkit and pumps its events.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "app/my_frame.h"
// The window's components, for tests that reach their state.
#include "console/console_output.h"
#include "console/lprint_printer.h"
#include "console/program_runs.h"
#include "console/virtual_screen.h"
#include "input/input_line.h"
#include "input/run_keyboard.h"
#include "lang/paths.h"
#include "platform/recording_speech_engine.h"
#include "settings/settings_dialog.h"
#include "support/gui_app.h"
#include "support/temp_dir.h"

namespace vontra::testing {

// While it lives, the spoken menu that `frame` shows as its start screen or
// from "Show menu" is ended with `code` as soon as it is open.
class StartScreenMenuCloser : public wxTimer {
public:
    explicit StartScreenMenuCloser(MyFrame* const& frame, int code = wxID_CANCEL) : frame_(frame), code_(code) {
        Start(10);
    }
    void Notify() override {
        if (frame_ && frame_->_startup_modal_dlg && frame_->_startup_modal_dlg->IsModal())
            frame_->_startup_modal_dlg->EndModal(code_);
    }

private:
    MyFrame* const& frame_;
    int code_;
};

// While it lives, every settings dialog is cancelled as soon as it is open
// (for tests that press Ctrl+P for its command alone).
class SettingsDialogCloser : public wxTimer {
public:
    SettingsDialogCloser() { Start(10); }
    void Notify() override {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<SettingsDialog*>(w); d && d->IsModal()) d->EndModal(wxID_CANCEL);
    }
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        VONTRA_REQUIRE_DISPLAY(use_private_display());
        ensure_gui_app();
        keep_env("APPDATA", home.file("appdata"));
        keep_env("HOME", home.path().string());
        set_app_dir(VONTRA_PROGRAM_DIR);
        MyFrame::speech_engine_factory = [recording = recording](const SpeechEngineOptions& options) {
            RecordingSpeechEngine::Options o;
            o.recording = recording;
            o.default_language = options.default_language;
            o.ms_per_char = 1;
            return std::unique_ptr<SpeechEngine>(new RecordingSpeechEngine(std::move(o)));
        };
    }
    void TearDown() override {
        if (frame) {
            frame->Destroy();
            frame = nullptr;
            pump_for(std::chrono::milliseconds(20));
            wxTheApp->ProcessIdle();
        }
        MyFrame::speech_engine_factory = nullptr;
        for (auto& [name, value] : saved_env_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    // Without a settings file of the test's own the window starts with an
    // empty one, so that the first-start question stays away, unless the
    // test asks for a first start.
    MyFrame* make_frame(bool is_post_update_restart = false) {
        if (!first_start && !std::filesystem::exists(settings_file())) write_settings("{}");
        frame = new MyFrame(nullptr, "Vontra", is_post_update_restart);
        return frame;
    }
    std::filesystem::path settings_file() const {
        return home.path() / "appdata/Kelbin/VontraBasicInterpreter/settings.json";
    }
    void write_settings(const std::string& json) {
        std::filesystem::create_directories(home.path() / "appdata/Kelbin/VontraBasicInterpreter");
        home.write("appdata/Kelbin/VontraBasicInterpreter/settings.json", json);
    }
    // Sets an environment variable for this test only.
    void keep_env(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Lets the window's start-up notices (a missing language table, ...)
    // be shown and spoken: returns once nothing new has been said for a
    // while, and the number of Speak calls by then.
    size_t settle() {
        size_t seen = recording->speaks().size();
        auto quiet_since = std::chrono::steady_clock::now();
        pump_until([&] {
            const size_t now = recording->speaks().size();
            if (now != seen || !frame->tts_queue->empty()) {
                seen = now;
                quiet_since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - quiet_since > std::chrono::milliseconds(150);
        });
        return seen;
    }
    // The words of every Speak call so far.
    std::vector<std::string> spoken() const {
        std::vector<std::string> words;
        for (const auto& call : recording->speaks())
            if (!call.spoken.empty()) words.push_back(call.spoken);
        return words;
    }

    // Waits until `words` has been said since utterance number `from`.
    bool heard_since(size_t from, const std::string& words) {
        return pump_until([&] {
            const auto all = spoken();
            for (size_t i = from; i < all.size(); ++i)
                if (all[i] == words) return true;
            return false;
        });
    }
    // What is said from now on is looked at by heard_since_mark().
    void mark() { mark_ = spoken().size(); }
    // Whether `words` has been said since the mark (waits for it).
    bool heard_since_mark(const std::string& words) { return heard_since(mark_, words); }

    TempDir home;
    // make_frame starts as on the very first start: no settings file.
    bool first_start = false;
    std::shared_ptr<SpeechRecording> recording = std::make_shared<SpeechRecording>();
    MyFrame* frame = nullptr;
    size_t mark_ = 0;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

}  // namespace vontra::testing
