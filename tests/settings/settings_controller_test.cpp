// Applying the settings to the running program: the sound volume, the
// interpreter's programs folder (once there is an interpreter) and the
// voice settings for the speech worker.
#include "settings/settings_controller.h"

#include <gtest/gtest.h>

#include "basic/interpreter.h"
#include "support/fake_settings.h"
#include "support/recording_front_end.h"

namespace vontra {
namespace {

// Stands in for the program around the controller and keeps what it is handed. The controller's
// callbacks hold a pointer to this object, so it must outlive the controller and stay where it is.
struct Applied {
    testing::FakeSettings settings;
    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    std::optional<double> volume;
    VontraInterpreter* interpreter = nullptr;
    std::filesystem::path programs_folder = "/home/u/Vontra Basic";

    SettingsController controller() {
        SettingsController::Dependencies d;
        d.settings = &settings;
        d.save_settings = [] {
            // Any attempt to save fails the running test, whichever one it is.
            ADD_FAILURE() << "applying does not save";
            return false;
        };
        d.tts_queue = tts_queue;
        d.set_sound_volume_level = [this](double level) { volume = level; };
        d.programs_folder = [this] { return programs_folder; };
        d.set_programs_folder = [this](const std::filesystem::path& folder) { programs_folder = folder; };
        // The pointer is read at each call, so a test can supply an interpreter after the
        // controller has been built.
        d.interpreter = [this] { return interpreter; };
        return SettingsController(std::move(d));
    }
    std::vector<VoiceSettings> voice_settings_queued() {
        std::vector<VoiceSettings> out;
        // Takes messages until the queue is empty, without blocking. Other kinds are dropped, and
        // since reading empties the queue, a second call sees only what was queued in between.
        while (auto m = tts_queue->get_nowait())
            if (auto* apply = std::get_if<msg::APPLY_SETTINGS>(&*m)) out.push_back(apply->settings);
        return out;
    }
};

TEST(SettingsController, ApplyingSetsTheVolumeAndQueuesTheVoiceSettings) {
    Applied a;
    a.settings.replace({{"sound_volume", 35}, {"voice_name", "Anna"}, {"voice_rate", 4}, {"voice_enabled", false}});
    // The controller is a temporary that ends with this statement; its message stays in the queue
    // it shares with the test.
    a.controller()._apply_settings();
    // The stored 35 percent becomes a level of 0.35. The -1 makes a volume that was never set fail
    // the check, as no real level is negative.
    EXPECT_DOUBLE_EQ(a.volume.value_or(-1), 0.35);
    const auto voices = a.voice_settings_queued();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FALSE(voices[0].voice_enabled);
    EXPECT_EQ(voices[0].voice_name, std::optional<std::string>("Anna"));
    EXPECT_EQ(voices[0].voice_rate, 4);
    EXPECT_EQ(voices[0].voice_pitch, 10);  // the defaults fill what is not stored
    EXPECT_EQ(voices[0].voice_volume, 100);
}

TEST(SettingsController, TheInterpreterGetsTheProgramsFolderOnceItExists) {
    Applied a;
    SettingsController controller = a.controller();
    // While the window is being built there is no interpreter yet.
    controller._apply_settings();
    // With no volume stored, the default gives the full level, 1.0. The missing interpreter does
    // not stop the other settings from being applied.
    EXPECT_DOUBLE_EQ(a.volume.value_or(-1), 1.0);

    testing::RecordingFrontEnd front_end;
    VontraInterpreter interpreter(front_end.callbacks());
    a.interpreter = &interpreter;
    controller._apply_settings();
    EXPECT_EQ(interpreter.programs_folder.load(), "/home/u/Vontra Basic");
    // One message for each of the two calls, including the one made without an interpreter.
    EXPECT_EQ(a.voice_settings_queued().size(), 2u);
}

}  // namespace
}  // namespace vontra
