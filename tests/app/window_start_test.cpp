// The second half of the main window's construction: the interpreter and
// its callbacks, and the start action chosen in the settings.
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "basic/memory_map.h"
#include "dialogs/accessible_message_dialog.h"
#include "lang/lang.h"
#include "platform/clock.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::WindowTest;

TEST_F(WindowTest, TheStartActionComesFromTheSettings) {
    struct Case {
        const char* settings;  // nullptr: the first start, no settings file
        bool done_at_once;     // startup_done_event when the constructor returns
        bool suppress_ready;
        bool update_notice;  // the post-update notice runs (and clears its flag)
    };
    const Case cases[] = {
        {nullptr, true, false, false},
        {R"({"startupaction": "conversational"})", true, false, false},
        {R"({"startupaction": "menu"})", false, true, false},
        {R"({"startupaction": "catalog"})", false, true, false},
        {R"({"startupaction": "somewhere else"})", true, false, false},
        {R"({"startupaction": "catalog", "first_run_after_update": true})", false, true, true},
        {R"({"startupaction": "conversational", "first_run_after_update": true})", true, false, true},
    };
    // The spoken menu of the start action "menu" is closed as soon as it opens,
    // and the first-start question is answered No.
    testing::StartScreenMenuCloser close_menus(frame);
    AccessibleMessageDialog::ScopedTestHook answer_no([](AccessibleMessageDialog& box) { box.answer(wxID_NO); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "first start");
        if (c.settings) {
            std::string json = c.settings;
            json.insert(json.size() - 1, R"(, "last_run_version": "1.8", "user_id": "u")");
            write_settings(json);
        } else {
            std::filesystem::remove_all(home.path() / "appdata");
        }
        first_start = c.settings == nullptr;
        make_frame();
        EXPECT_EQ(frame->startup_done_event->is_set(), c.done_at_once);
        EXPECT_EQ(frame->suppress_startup_ready.load(), c.suppress_ready);
        EXPECT_EQ(frame->is_first_run, c.settings == nullptr);
        // The posted start screen (the catalog is not built yet and ends at
        // once; the menu is closed) ends, also after the post-update notice.
        EXPECT_TRUE(pump_until([&] { return frame->startup_done_event->is_set(); }));
        EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input_field; }));
        if (c.update_notice) {
            EXPECT_FALSE(frame->settings.get_bool("first_run_after_update", true));
        }
        frame->Destroy();
        frame = nullptr;
        testing::pump_for(std::chrono::milliseconds(20));
        wxTheApp->ProcessIdle();
    }
}

TEST_F(WindowTest, UnusableSettingsAndMemoryFilesAreReportedKeptAsideAndTheWindowStarts) {
    // A folder in the place of settings.json once ended the program before
    // anything was shown; a FIFO in the place of ram.dat held the start
    // for ever.
    const std::filesystem::path folder = home.path() / "appdata/Kelbin/VontraBasicInterpreter";
    std::filesystem::create_directories(folder / "settings.json");
    ASSERT_EQ(mkfifo((folder / "ram.dat").c_str(), 0600), 0);
    // The boxes' waits for their announcement pass in virtual time.
    struct VirtualBoxWaits {
        VirtualBoxWaits() { set_spoken_box_clock(std::make_shared<ManualClock>()); }
        ~VirtualBoxWaits() { set_spoken_box_clock(nullptr); }
    } virtual_waits;
    std::vector<std::string> boxes;
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        boxes.push_back(box.message());
        box.answer(wxID_OK);
    });
    make_frame();
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input_field; }));
    const std::string reason = "it is a folder or a special file, not an ordinary file";
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Error reading settings, using default values: " + reason + ". The file was kept as " +
                            (folder / "settings.json.bad").string());
    EXPECT_EQ(boxes[1], "Error reading the memory file, starting with empty memory: " + reason +
                            ". The file was kept as " + (folder / "ram.dat.bad").string());
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "settings.json"));
    EXPECT_EQ(frame->memory_map->size(), 0u);
}

TEST_F(WindowTest, AnUnreadableSettingsFileIsHeardWhenItsBoxIsShownAndTheGreetingFollows) {
    write_settings(R"({"language": "en", broken)");
    std::vector<std::string> said_when_shown;
    double closed_at = 0;
    AccessibleMessageDialog::ScopedTestHook hook([&](AccessibleMessageDialog& box) {
        said_when_shown = spoken();
        closed_at = recording->seconds();
        box.answer(wxID_OK);
    });
    make_frame();
    EXPECT_EQ(said_when_shown,
              std::vector<std::string>{"Error. The settings could not be read; the default settings are used and the "
                                       "old file is kept as settings.json.bad. Press Enter."});
    // The greeting comes at its usual time after the box, and nothing of the
    // announcement after it.
    ASSERT_TRUE(pump_until([&] { return !spoken().empty() && spoken().back().ends_with("Ready"); }));
    const auto speaks = recording->speaks();
    EXPECT_LT(speaks.back().t - closed_at, 1.5);
    EXPECT_EQ(frame->settings.get_string("language", "cs"), "en");
}

TEST_F(WindowTest, ALanguageWithoutTextsIsShownAndSpokenInEnglish) {
    lang::init_language_unit();  // the shipped catalogs
    lang::set_language("de");    // as the start does from the settings
    write_settings(R"({"language": "de", "check_updates_on_start": false, "collect_analytics": false})");
    make_frame();
    ASSERT_TRUE(pump_until([&] { return !spoken().empty() && spoken().back().ends_with("Ready"); }));
    const auto greeting = recording->speaks().back();
    EXPECT_EQ(greeting.spoken, "Vontra Basic Interpreter\nReady");
    EXPECT_EQ(greeting.voice, "English (America)");
    EXPECT_EQ(frame->pronunciation_map.at(" "), "space");
    lang::set_language("en");
}

TEST_F(WindowTest, TheInterpretersCallbacksReachTheWindow) {
    make_frame();
    ASSERT_NE(frame->interpreter, nullptr);
    VontraInterpreter& interp = *frame->interpreter;
    EXPECT_EQ(interp.programs_folder.load(), frame->programs_folder.string());
    EXPECT_EQ(interp.tts_queue, frame->tts_queue);
    EXPECT_EQ(interp.sound_queue, frame->sound_queue);
    EXPECT_EQ(interp.memory_map, frame->memory_map);
    EXPECT_EQ(interp.pause_event, frame->pause_event);
    EXPECT_FALSE(interp.set_key_echo_callback);
    const bool all_set = interp.input_callback && interp.output_callback && interp.erase_callback &&
                         interp.key_callback && interp.set_running_state_callback && interp.update_editor_callback &&
                         interp.clear_program_callback && interp.run_program_callback &&
                         interp.continue_program_callback && interp.open_file_dialog_callback &&
                         interp.load_file_callback && interp.sync_program_from_editor_callback &&
                         interp.prepare_prompt_callback && interp.prepare_line_edit_callback &&
                         interp.program_saved_callback && interp.start_from_current_pos_callback &&
                         interp.quit_app_callback && interp.inp_keyboard_callback && interp.lprint_callback;
    EXPECT_TRUE(all_set);

    // Output from the interpreter's thread: shown, spoken at its pitch.
    const size_t before = settle();
    frame->output_text->Clear();
    interp.pitch_period = 70;
    std::atomic<bool> done{false};
    std::thread run([&] {
        interp.output_callback("Hi !%P60there", true, 56, std::nullopt, std::nullopt);
        done = true;
    });
    const bool finished = pump_until([&] { return done.load(); });
    run.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(pump_until([&] { return frame->output_text->GetValue() == "Hi there\n"; }));
    auto speaks = recording->speaks();
    ASSERT_EQ(speaks.size(), before + 2);
    EXPECT_EQ(speaks[before].spoken, "Hi");
    EXPECT_EQ(speaks[before + 1].spoken, "there");
    EXPECT_EQ(interp.pitch_period.load(), 60);  // the P command writes the interpreter's period

    // LPRINT collects; KEY$ takes the pending key once.
    interp.lprint_callback("A", false);
    interp.lprint_callback("B", true);
    EXPECT_EQ(frame->lprint_printer().lprint_buffer(), "AB\n");
    {
        std::lock_guard<std::mutex> lock(frame->run_keyboard().key_buffer_lock);
        frame->run_keyboard().last_key_pressed = "x";
    }
    EXPECT_EQ(interp.key_callback(), "x");
    EXPECT_EQ(interp.key_callback(), "");

    // The settings' programs folder reaches the window and the interpreter
    // again when applied.
    const std::filesystem::path other = home.path() / "other";
    std::filesystem::create_directories(other);
    frame->settings.set("programs_folder", other.string());
    frame->_apply_settings();
    EXPECT_EQ(frame->programs_folder, other);
    EXPECT_EQ(interp.programs_folder.load(), other.string());

    // SYSTEM closes the window.
    wxWeakRef<wxFrame> window(frame);
    interp.quit_app_callback();
    EXPECT_TRUE(pump_until([&] {
        wxTheApp->ProcessIdle();
        return !window;
    }));
    frame = nullptr;
}

}  // namespace
}  // namespace vontra
