// The main window built in the test process: its construction, controls,
// accelerators, and program output reaching the console and the voice.
#include <wx/accel.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <atomic>
#include <thread>

#include "basic/memory_map.h"
#include "speech/sound_worker.h"
#include "speech/speech_worker.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::WindowTest;

TEST_F(WindowTest, OpensAt800By600WithTheThreeControlsStacked) {
    make_frame();
    for (wxTextCtrl* control : {frame->editor, frame->output_text, frame->input_field})
        EXPECT_TRUE(control->GetValue().empty());
    ASSERT_TRUE(pump_until([&] { return frame->IsShown(); }));

    EXPECT_EQ(frame->GetSize(), wxSize(800, 600));
    EXPECT_EQ(frame->GetTitle(), "Vontra");

    ASSERT_NE(frame->editor, nullptr);
    EXPECT_TRUE(frame->editor->IsMultiLine());
    EXPECT_TRUE(frame->editor->IsEditable());
    EXPECT_TRUE(frame->editor->HasFlag(wxTE_RICH2));
    EXPECT_TRUE(frame->editor->HasFlag(wxWANTS_CHARS));
    EXPECT_TRUE(frame->output_text->IsMultiLine());
    EXPECT_FALSE(frame->output_text->IsEditable());
    EXPECT_TRUE(frame->output_text->HasFlag(wxTE_RICH2));
    EXPECT_TRUE(frame->input_field->IsSingleLine());
    EXPECT_TRUE(frame->input_field->HasFlag(wxTE_PROCESS_ENTER));

    wxSizer* sizer = frame->panel->GetSizer();
    ASSERT_NE(sizer, nullptr);
    ASSERT_EQ(sizer->GetItemCount(), 3u);
    const wxTextCtrl* order[] = {frame->editor, frame->output_text, frame->input_field};
    // The two text areas share the spare height equally, while the input line keeps its own
    // minimum height.
    const int proportions[] = {1, 1, 0};
    for (size_t i = 0; i < 3; ++i) {
        wxSizerItem* item = sizer->GetItem(i);
        EXPECT_EQ(item->GetWindow(), order[i]);
        EXPECT_EQ(item->GetProportion(), proportions[i]);
        EXPECT_EQ(item->GetBorder(), 5);
        // Masking first means that further flags on the item do not fail the check.
        EXPECT_EQ(item->GetFlag() & (wxEXPAND | wxALL), wxEXPAND | wxALL);
    }
    // Runs the sizer at once so that the heights below are current. One pixel of difference is
    // allowed because an odd height cannot be halved evenly.
    frame->panel->Layout();
    EXPECT_NEAR(frame->editor->GetSize().y, frame->output_text->GetSize().y, 1);
    EXPECT_LT(frame->input_field->GetSize().y, frame->editor->GetSize().y);

    // The state the constructor leaves.
    EXPECT_TRUE(frame->pause_event->is_set());
    EXPECT_FALSE(frame->input_event->is_set());
    EXPECT_EQ(frame->active_mode.load(), "conversational");
    EXPECT_EQ(frame->key_echo_mode.load(), "voice");
    EXPECT_EQ(frame->keyboard_mode.load(), "classic");
    ASSERT_EQ(frame->virtual_screen_view().virtual_screen.size(), 24u);
    // Index 23 is the last of the 24 rows. A blank row is 80 separate one-space cells, not an
    // empty vector.
    EXPECT_EQ(frame->virtual_screen_view().virtual_screen[23], std::vector<std::string>(80, " "));
    EXPECT_EQ(frame->run_keyboard().full_key_map.size(), 62u);
    EXPECT_EQ(frame->sounds_directory, get_app_path("Sounds"));
}

TEST_F(WindowTest, TheSpeechWorkerFindsTheVoiceSettingsOfTheSettingsLoadWaiting) {
    write_settings(R"({"voice_enabled": false, "voice_rate": 15, "voice_pitch": 7, "voice_volume": 80,
                       "sound_volume": 50, "last_run_version": "1.8", "user_id": "x"})");
    // The voice object is made on the worker thread before it takes its
    // first message: what waits in the queue then is what the window queued
    // while it was built.
    struct Seen {
        // Written on the speech worker's thread and read by the test. The other fields are plain,
        // so they may be read only after this flag is seen set.
        std::atomic<bool> called{false};
        std::optional<SpeechMessage> first;
        bool sound_worker_running = false;
        bool memory_loaded = false;
        size_t key_map_entries = 0;
    };
    // Shared ownership keeps the record alive for as long as the factory holds it, whichever
    // thread drops it last.
    auto seen = std::make_shared<Seen>();
    // The fixture's factory is kept and called at the end of the new one, so the window still gets
    // the recording voice.
    auto make_recording = MyFrame::speech_engine_factory;
    MyFrame::speech_engine_factory = [seen, make_recording](const SpeechEngineOptions& options) {
        // If the frame is not yet the application's top window, the cast gives null and first
        // stays empty, which the first assertion after the wait reports.
        auto* window = dynamic_cast<MyFrame*>(wxTheApp->GetTopWindow());
        if (window) {
            seen->first = window->tts_queue->get_nowait();
            seen->sound_worker_running = window->sound_worker && window->sound_worker->is_running();
            seen->memory_loaded = window->memory_map != nullptr;
            seen->key_map_entries = window->run_keyboard().full_key_map.size();
        }
        // Set last: the atomic store publishes the fields written above to the thread that waits
        // for it.
        seen->called = true;
        return make_recording(options);
    };
    make_frame();
    ASSERT_TRUE(pump_until([&] { return seen->called.load(); }));

    ASSERT_TRUE(seen->first.has_value());
    // get_if gives null when the first message is of another kind, and the assertion then prints
    // which kind it was.
    auto* apply = std::get_if<msg::APPLY_SETTINGS>(&*seen->first);
    ASSERT_NE(apply, nullptr) << message_kind(*seen->first);
    EXPECT_FALSE(apply->settings.voice_enabled);
    EXPECT_EQ(apply->settings.voice_rate, 15);
    EXPECT_EQ(apply->settings.voice_pitch, 7);
    EXPECT_EQ(apply->settings.voice_volume, 80);
    EXPECT_TRUE(seen->sound_worker_running);
    EXPECT_TRUE(seen->memory_loaded);
    EXPECT_EQ(seen->key_map_entries, 62u);
    // The settings hold the volume in percent and the window as a fraction, so 50 becomes 0.5.
    EXPECT_DOUBLE_EQ(frame->sound_volume_level.load(), 0.5);
}

TEST_F(WindowTest, F6AndCtrlPAreTheWindowsOwnAccelerators) {
    make_frame();
    wxAcceleratorTable* table = frame->GetAcceleratorTable();
    ASSERT_TRUE(table && table->IsOk());

    // Asks the table directly, without a real key press. The result is -1 when no entry matches
    // both the key and its modifiers, so plain P and Ctrl+F6 must find nothing.
    auto command_of = [&](int key, bool ctrl) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetControlDown(ctrl);
        return table->GetCommand(event);
    };
    EXPECT_EQ(command_of(WXK_F6, false), frame->ID_TOGGLE_WINDOW);
    EXPECT_EQ(command_of('P', true), frame->ID_SETTINGS);
    EXPECT_EQ(command_of('P', false), -1);
    EXPECT_EQ(command_of(WXK_F6, true), -1);
    EXPECT_NE(frame->ID_TOGGLE_WINDOW, frame->ID_SETTINGS);

    // Both commands are bound on the window.
    testing::SettingsDialogCloser close_settings;
    int toggles = 0, settings = 0;
    // A handler bound later runs first. Skip() then passes the event on, so the window's own
    // handler runs as well as this counter.
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { ++toggles, e.Skip(); }, frame->ID_TOGGLE_WINDOW);
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent& e) { ++settings, e.Skip(); }, frame->ID_SETTINGS);
    for (int id : {frame->ID_TOGGLE_WINDOW, frame->ID_SETTINGS}) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(settings, 1);
}

TEST_F(WindowTest, ProgramOutputIsShownWithoutItsSequencesAndSpokenPieceByPiece) {
    make_frame();
    // No greeting of the command loop may reach the console meanwhile.
    frame->_stop_command_loop();
    // The number of utterances recorded so far. They are cut off the front of the recording below,
    // so that only this test's speech is compared.
    const size_t before = settle();
    frame->output_text->Clear();
    std::atomic<bool> done{false};
    // Output comes from a thread of its own, as in a program run, while the main thread stays free
    // to pump the events that bring the text into the control.
    std::thread run([&] {
        frame->_display_output("Hello !%E3world");
        frame->_display_output("Yes; no", [] {
            DisplayOutputOptions o;
            o.pitch = 70;
            return o;
        }());
        done = true;
    });
    // The result is only asserted after the join: an assertion that returned here would destroy a
    // joinable thread and end the process.
    const bool finished = pump_until([&] { return done.load(); });
    run.join();
    ASSERT_TRUE(finished);
    // The text can reach the control after the thread has finished, so the console gets a wait of
    // its own.
    pump_until([&] { return frame->output_text->GetValue() == "Hello world\nYes; no\n"; });

    EXPECT_EQ(frame->output_text->GetValue(), "Hello world\nYes; no\n");
    auto speaks = recording->speaks();
    speaks.erase(speaks.begin(), speaks.begin() + before);
    // The sequence %E3 splits the first line into two utterances, while the second line stays one,
    // which makes three.
    ASSERT_EQ(speaks.size(), 3u);
    EXPECT_EQ(speaks[0].spoken, "Hello");
    EXPECT_EQ(speaks[1].spoken, "world");
    EXPECT_EQ(speaks[0].pitch, 0);
    // One utterance with a pause, at the lower voice of the longer period.
    EXPECT_NE(speaks[2].text.find("Yes<break time=\"250ms\"/>no"), std::string::npos) << speaks[2].text;
    // An utterance without any pitch counts as 0 and so fails this check too.
    EXPECT_LT(speaks[2].pitch.value_or(0), 0);
}

TEST_F(WindowTest, WithoutASoundDeviceTheWindowOpensAndSaysSo) {
    // Has to come before the window is built, since SDL reads this variable when its audio starts.
    keep_env("SDL_AUDIODRIVER", "no-such-driver");
    make_frame();
    const auto told = [&] {
        return frame->output_text->GetValue().utf8_string().find("The sound device could not be opened") !=
               std::string::npos;
    };
    EXPECT_TRUE(pump_until(told)) << frame->output_text->GetValue();
    // The notice must also be spoken. It is searched for inside each utterance because other words
    // may surround it.
    EXPECT_TRUE(pump_until([&] {
        for (const auto& words : spoken())
            if (words.find("The sound device could not be opened") != std::string::npos) return true;
        return false;
    }));
    EXPECT_TRUE(frame->IsShown());
    // The worker runs even without a device.
    EXPECT_TRUE(frame->sound_worker->is_running());
}

TEST_F(WindowTest, ClosingStopsTheWorkersBeforeTheDeviceClosesAndSavesTheMemory) {
    make_frame();
    frame->memory_map->poke(1000, 42);
    // A run thread still waiting for speech when the window closes is let go.
    std::atomic<bool> returned{false};
    frame->tts_queue->put(msg::INTERRUPT{});
    // Called directly instead of closing the frame, so that the window's members can still be
    // examined afterwards.
    frame->_shutdown_workers();
    // This thread starts after the shutdown, when no speech worker is left to answer it. The main
    // thread sits in join() and pumps nothing, so the call has to return without help from either,
    // or the test hangs.
    std::thread late([&] {
        frame->_display_output("nobody will speak this");
        returned = true;
    });
    late.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(frame->sound_worker->is_running());
    EXPECT_FALSE(frame->tts_worker->is_alive());
    EXPECT_FALSE(frame->audio_device->is_open());
    // A second map built on the same file shows that the value was written to disk and not just
    // held in the window's memory.
    MemoryMap reloaded(frame->memory_map->filename);
    EXPECT_EQ(reloaded.peek(1000), 42);
}

}  // namespace
}  // namespace vontra
