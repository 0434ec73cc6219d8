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
        write_settings(R"({"language": "en", "check_updates_on_start": false, "collect_analytics": false})");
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
    // Waits until `n` Speak calls have been made in all.
    bool heard(size_t n) {
        return pump_until([&] { return recording->speaks().size() >= n; });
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
