// The settings dialog in real windows under the test's X server: a main
// window stand-in that speaks and tests voices through the recording
// engine, and the dialog built on it.
#pragma once

#include <wx/listbox.h>
#include <wx/simplebook.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/spoken_dialog_fixture.h"
#include "settings/settings_dialog.h"

namespace vontra::testing {

// The main window as the dialog meets it.
class SettingsParentFrame : public SpeakingFrame, public SettingsDialogParent {
public:
    SettingsParentFrame(SpeechChannels channels, std::shared_ptr<SoundQueue> sounds)
        : SpeakingFrame(channels), channels_(channels), sounds_(std::move(sounds)) {}
    void speak(const std::string& text) override {
        if (!text.empty()) channels_.tts_queue->put(msg::SPEAK_PURGE{text, {}});
    }
    void test_voice(const VoiceSettings& settings_data, const std::string& text) override {
        voice_tests.push_back(settings_data);
        channels_.tts_queue->put(msg::TEST_VOICE{settings_data, text});
    }
    std::shared_ptr<SoundQueue> dialog_sound_queue() const override { return sounds_; }

    std::vector<VoiceSettings> voice_tests;

private:
    SpeechChannels channels_;
    std::shared_ptr<SoundQueue> sounds_;
};

class SettingsDialogTest : public SpokenDialogTest {
protected:
    using Json = SettingsDialog::Json;
    void SetUp() override {
        SpokenDialogTest::SetUp();
        if (IsSkipped()) return;
        frame = new SettingsParentFrame({tts_queue, tts_interrupt_event}, sound_queue);
        frame->Show();
    }
    void TearDown() override {
        dialog.reset();
        if (frame) frame->Destroy();
        SpokenDialogTest::TearDown();
    }
    SettingsDialog& open(const Json& settings = Json::object(), std::vector<std::string> voices = {}) {
        dialog = std::make_unique<Owned<SettingsDialog>>(frame, settings, std::move(voices), tts_queue,
                                                         tts_interrupt_event);
        return **dialog;
    }
    // Shown, then announced as its opener does once the title is spoken.
    SettingsDialog& open_announced(const Json& settings = Json::object(), std::vector<std::string> voices = {}) {
        SettingsDialog& d = open(settings, std::move(voices));
        d.Show();
        bool announced = false;
        open_with_title("Settings", [&d, &announced] {
            d.announce_and_select_first_item();
            announced = true;
        });
        pump_until([&] { return announced; });
        said_when_quiet();
        return d;
    }
    // What an action made the dialog say (every utterance after it).
    std::vector<std::string> said_by(const std::function<void()>& action) {
        const size_t before = said_when_quiet().size();
        action();
        pump_for(std::chrono::milliseconds(60));
        const auto all = said_when_quiet();
        return std::vector<std::string>(all.begin() + static_cast<long>(std::min(before, all.size())), all.end());
    }
    // A real key press with the focus where it is now.
    static void key(int code, int modifiers = 0) { wxUIActionSimulator().Char(code, modifiers); }

    SettingsParentFrame* frame = nullptr;
    std::unique_ptr<Owned<SettingsDialog>> dialog;
};

}  // namespace vontra::testing
