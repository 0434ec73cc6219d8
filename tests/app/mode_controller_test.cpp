// The two modes, the state spoken after a dialog, the help and About, in a
// real window with an editor and an input line, spoken through the speech
// worker and the recording engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/textctrl.h>

#include "app/mode_controller.h"
#include "app/shell_open.h"
#include "core/app_version.h"
#include "lang/lang.h"
#include "lang/paths.h"
#include "platform/recording_speech_engine.h"
#include "speech/speech_worker.h"
#include "support/fake_opener.h"
#include "support/gui_app.h"
#include "support/temp_dir.h"

using namespace vontra;
using namespace std::chrono_literals;
using vontra::testing::pump_for;
using vontra::testing::pump_until;
using vontra::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The spoken text of a queued speech message.
std::string text_of(const SpeechMessage& m) {
    // The prefix keeps the two kinds of speech apart, so an expected "purge:Editor mode" does not
    // match the same words queued as blocking speech. The pitch period is added only for blocking
    // speech, as in "blocking:words@56". Other messages are reduced to their kind.
    if (auto* p = std::get_if<msg::SPEAK_PURGE>(&m)) return "purge:" + p->text.payload;
    if (auto* b = std::get_if<msg::SPEAK_BLOCKING>(&m))
        return "blocking:" + b->text.payload + "@" + std::to_string(b->pitch_period);
    return message_kind(m);
}

// The fields below stand in for the rest of the program. The callbacks in deps read and write them
// at the moment of the call, so a test can change a mode or flag between two calls on the same
// controller. Side effects land in log, focus requests in focused and speech in tts_queue.
class ModeControllerTest : public ::testing::Test {
protected:
    // The order matters: the display is chosen before the GUI application is set up, and the
    // application must exist before the first wxFrame is created. frame stays null if the set-up
    // ends early, which TearDown checks.
    void SetUp() override {
        VONTRA_REQUIRE_DISPLAY(vontra::testing::use_private_display());
        vontra::testing::ensure_gui_app();
        lang::set_language("en");
        frame = new wxFrame(nullptr, wxID_ANY, "modes");
        editor = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 0), wxSize(400, 150), wxTE_MULTILINE | wxTE_RICH2);
        input_field = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(0, 200), wxSize(400, 30));
        frame->Show();
        post = std::make_shared<GuiPost>(frame);
        deps.tts_queue = tts_queue;
        // Captures its own copy of the shared pointer rather than this, so a copy of the callback
        // held by the speech worker keeps the GuiPost object alive.
        deps.post_to_gui = [post = post](std::function<void()> work) { post->post(std::move(work)); };
        deps.get_active_mode = [this] { return active_mode; };
        deps.set_active_mode = [this](const std::string& m) { active_mode = m; };
        deps.interpreter_is_running = [this] { return interpreter_is_running; };
        deps.interpreter_running = [this] { return interpreter_running; };
        deps.virtual_screen_active = [this] { return virtual_screen_active; };
        deps.inline_input_active = [this] { return inline_input_active; };
        deps.line_edit_mode = [this] { return line_edit_mode; };
        // Speech through this callback is queued as a purge message, which is why the expected
        // texts in the tests without a worker start with "purge:".
        deps.speak = [this](const std::string& text) { tts_queue->put(msg::SPEAK_PURGE{text, {}}); };
        deps.play_invalid_key_sound = [this] { log.push_back("invalid key sound"); };
        deps.update_menu_state = [this] { log.push_back("menu refresh"); };
        // The focus asked for, in order. (Whether the display gives it to
        // the control is the toolkit's business, and other test programs
        // on the same display may hold it.)
        deps.focus_editor = [this] {
            focused.push_back("editor");
            editor->SetFocus();
        };
        deps.focus_input_field = [this] {
            focused.push_back("input line");
            input_field->SetFocus();
        };
        // Throws on every call, so each switch to the interactive mode also checks that a failed
        // hand-over does not stop the switch.
        deps.sync_program_from_editor = [this] {
            log.push_back("sync");
            throw std::runtime_error("reported by the sync itself");
        };
        deps.abort_pending_input = [this] { log.push_back("abort input"); };
        deps.prepare_gui_for_conversational_input = [this] { log.push_back("prompt"); };
        // An early call leaves an extra entry in log, and the test's comparison of the whole log
        // then fails. The line spoken is the one holding the caret: PositionToXY turns the
        // insertion point into a column and a row, and only the row is used.
        deps.announce_editor_current_line = [this] {
            // Only once the title has been spoken to its end.
            if (worker && (recording->speaks().empty() || worker->is_in_blocking_speak()))
                log.push_back("caret line before the end of the title");
            long col = 0, row = 0;
            editor->PositionToXY(editor->GetInsertionPoint(), &col, &row);
            deps.speak(editor->GetLineText(row).utf8_string());
        };
        deps.run_application_menu = [this] { log.push_back("menu dialog"); };
        deps.run_help_browser = [this] { log.push_back("help browser"); };
        // Notes how many utterances the engine had recorded at the moment the box was asked for,
        // so a test can tell speech before the box from speech after it.
        deps.show_about_box = [this](const std::string& text, const std::string& title) {
            about_box = {text, title};
            spoken_before_box = recording->speaks().size();
        };
        deps.show_error_dialog = [this](const std::string& message, const std::string& title) {
            log.push_back("error box " + title + ": " + message);
        };
        deps.open_in_default_program = [this](const fs::path& page) {
            log.push_back("open " + page.string());
            return true;
        };
        deps.startup_done_event = startup_done;
        // Reading the flag also clears it, and the same holds for the waiting update below. A
        // second call therefore gets false or no update unless the test sets them again.
        deps.take_startup_dialog_closed_for_update = [this] { return std::exchange(closed_for_update, false); };
        deps.take_pending_update_args = [this] { return std::exchange(pending_update, std::nullopt); };
        deps.show_new_version_dialog = [this](const PendingUpdate& u) {
            log.push_back("offer " + u.candidate_version + " " + u.installer_url);
        };
    }

    // The worker stops first because it posts through post, which is then detached before its
    // frame goes. wxWidgets deletes a destroyed frame later, from the event loop, hence the short
    // pump. Language and program folder outlive the fixture, so they are put back for the next
    // test.
    void TearDown() override {
        if (!frame) return;
        if (worker) worker->stop();
        post->detach();
        frame->Destroy();
        pump_for(20ms);
        lang::set_language("cs");
        set_app_dir({});
    }

    // Made on first use, so a test can still change deps beforehand, as the test of the limited
    // About wait does. Changes to deps belong before the first call.
    ModeController& controller() {
        if (!modes) modes = std::make_unique<ModeController>(deps);
        return *modes;
    }

    // The speech worker with the recording engine, for tests that hear the
    // order and timing of what is said.
    void start_speech(double ms_per_char = 3) {
        // The worker reads the same tts_queue that the callbacks fill. A test that starts it
        // checks the recording, not queued(), because the two would compete for the same messages.
        SpeechWorker::Dependencies d;
        d.tts_queue = tts_queue;
        d.tts_interrupt_event = make_event();
        d.tts_thread_stop_event = make_event();
        // The engine gets a shared pointer to the fixture's recording, so what was spoken can
        // still be read whatever becomes of the engine.
        d.make_speaker = [this, ms_per_char] {
            RecordingSpeechEngine::Options o;
            o.recording = recording;
            o.ms_per_char = ms_per_char;
            o.default_language = "en";
            return std::unique_ptr<SpeechEngine>(std::make_unique<RecordingSpeechEngine>(std::move(o)));
        };
        // Needs the post_to_gui set in SetUp. Work the worker sends back runs only while the test
        // pumps events.
        d.call_after = deps.post_to_gui;
        worker = std::make_unique<SpeechWorker>(std::move(d));
        worker->start();
    }

    // Without the worker: what is queued, in order (taken off the queue).
    std::vector<std::string> queued() {
        std::vector<std::string> out;
        while (auto m = tts_queue->get_nowait()) out.push_back(text_of(*m));
        return out;
    }
    // Counts from the start of the test, not from the last call: after two utterances have been
    // heard, the next one is awaited with heard(3). Events are pumped meanwhile, so posted work
    // can run and cause the speech.
    bool heard(size_t n) {
        return pump_until([&] { return recording->speaks().size() >= n; });
    }
    // Waits until the focus has been given `n` times in all.
    bool focus_given(size_t n) {
        return pump_until([&] { return focused.size() >= n; });
    }

    // The frame owns both text controls as its children, so destroying it in TearDown destroys
    // them too and they need no deletion of their own.
    wxFrame* frame = nullptr;
    wxTextCtrl* editor = nullptr;
    wxTextCtrl* input_field = nullptr;
    std::shared_ptr<GuiPost> post;
    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    std::shared_ptr<SpeechRecording> recording = std::make_shared<SpeechRecording>();
    std::unique_ptr<SpeechWorker> worker;
    EventPtr startup_done = make_event();

    std::string active_mode = MODE_CONVERSATIONAL;
    // Two separate flags feeding two separate dependencies. The tests of switching and activation
    // set this one, while the test of the state spoken after the help browser sets
    // interpreter_running. Setting one does not change the other.
    bool interpreter_is_running = false;
    bool interpreter_running = false;
    bool virtual_screen_active = false;
    bool inline_input_active = false;
    bool line_edit_mode = false;
    bool closed_for_update = false;
    std::optional<PendingUpdate> pending_update;
    std::vector<std::string> log;
    std::vector<std::string> focused;
    std::optional<std::pair<std::string, std::string>> about_box;
    size_t spoken_before_box = 0;

    ModeController::Dependencies deps;
    // Declared last and so destroyed first, while deps and the fields its callbacks reach through
    // this still exist.
    std::unique_ptr<ModeController> modes;
};

TEST_F(ModeControllerTest, F6ToTheEditorSpeaksTheTitleThenTheCaretLineAndBackHandsTheProgramOver) {
    start_speech(20);  // the title sounds for a while
    editor->SetValue("10 PRINT 1\n20 GOTO 10");
    // Column and row both count from zero, so (3, 1) puts the caret in the second line, and "20
    // GOTO 10" is the line expected after the title.
    editor->SetInsertionPoint(editor->XYToPosition(3, 1));

    controller().on_toggle_window();
    EXPECT_EQ(active_mode, MODE_EDITOR);
    // Checked before any event is pumped: a switch of mode asks for the focus directly, whereas
    // closing the help browser or menu posts the request.
    EXPECT_EQ(focused, (std::vector<std::string>{"editor"}));  // at once
    ASSERT_TRUE(heard(2));
    auto s = recording->speaks();
    EXPECT_EQ(s[0].spoken, "Editor mode");
    EXPECT_EQ(s[0].pitch, 0);  // pitch period 56
    EXPECT_EQ(s[1].spoken, "20 GOTO 10");
    EXPECT_FALSE(s[1].cut);
    // The single entry also proves that the caret line did not come too early, since that would
    // have been logged as well.
    EXPECT_EQ(log, (std::vector<std::string>{"menu refresh"}));

    log.clear();
    controller().on_toggle_window();
    EXPECT_EQ(active_mode, MODE_CONVERSATIONAL);
    ASSERT_TRUE(heard(3));
    // The switch speaks the mode with a full stop. The state spoken after a dialog is "Interactive
    // mode" without one, so the two texts are not interchangeable.
    EXPECT_EQ(recording->speaks()[2].spoken, "Interactive mode.");
    ASSERT_TRUE(pump_until([&] { return log.size() == 3; }));
    // The failing hand-over is ignored; the prompt is posted, after the refresh.
    EXPECT_EQ(log, (std::vector<std::string>{"sync", "menu refresh", "prompt"}));
}

TEST_F(ModeControllerTest, RefusedAndSilentSwitches) {
    // The cases share one controller and run without the speech worker, so queued() shows exactly
    // what a switch asked to have spoken. An empty list there means that the switch must stay
    // silent.
    struct Case {
        const char* name;
        std::string from;
        bool running, virtual_screen, inline_input;
        std::optional<std::string> chosen;  // none: F6
        std::string mode_after;
        std::vector<std::string> queued, log;
    } cases[] = {
        {"during a run from the menu", MODE_CONVERSATIONAL, true, false, false, MODE_EDITOR, MODE_CONVERSATIONAL,
         {"purge:Cannot switch windows while the program is running."}, {"menu refresh"}},
        {"during a run with F6", MODE_EDITOR, true, false, false, std::nullopt, MODE_EDITOR,
         {"purge:Cannot switch windows while the program is running."}, {"menu refresh"}},
        {"the editor mode chosen again", MODE_EDITOR, false, false, false, MODE_EDITOR, MODE_EDITOR, {}, {}},
        {"the interactive mode chosen again", MODE_CONVERSATIONAL, false, false, true, MODE_CONVERSATIONAL,
         MODE_CONVERSATIONAL, {}, {}},
        {"F6 in the virtual screen", MODE_CONVERSATIONAL, false, true, false, std::nullopt, MODE_CONVERSATIONAL, {},
         {"invalid key sound"}},
        {"to the interactive mode while INPUT waits", MODE_EDITOR, false, false, true, MODE_CONVERSATIONAL,
         MODE_CONVERSATIONAL, {"purge:Interactive mode."}, {"sync", "abort input", "menu refresh"}},
    };
    for (const auto& c : cases) {
        active_mode = c.from;
        interpreter_is_running = c.running;
        virtual_screen_active = c.virtual_screen;
        inline_input_active = c.inline_input;
        log.clear();
        // A chosen mode takes the menu's path, which names its target. Without one the toggle is
        // used, which derives the target from the active mode.
        if (c.chosen) controller().on_set_active_mode(*c.chosen);
        else controller().on_toggle_window();
        EXPECT_EQ(active_mode, c.mode_after) << c.name;
        EXPECT_EQ(queued(), c.queued) << c.name;
        // Compared before events are pumped, so work that is only posted cannot appear yet. The
        // last case therefore expects "sync", "abort input" and "menu refresh", but no "prompt".
        EXPECT_EQ(log, c.log) << c.name;
        pump_for(10ms);  // drop the posted prompt before the next case
    }
}

TEST_F(ModeControllerTest, StateSpokenAfterTheHelpBrowserAndWhereTheFocusGoes) {
    // The flags overlap on purpose to fix their precedence. Editor mode wins with all three set.
    // In the interactive mode a run with input gives "Input mode", and a run with line editing
    // gives "Program is running". Input without a run does not count, so line editing is named
    // instead.
    struct Case {
        std::string mode;
        bool running, inline_input, line_edit;
        std::string spoken;
        bool editor_focus;
    } cases[] = {
        {MODE_EDITOR, true, true, true, "Editor mode", true},
        {MODE_CONVERSATIONAL, true, true, false, "Input mode", false},
        {MODE_CONVERSATIONAL, true, false, true, "Program is running", false},
        {MODE_CONVERSATIONAL, false, true, true, "Line editing mode", false},
        {MODE_CONVERSATIONAL, false, false, false, "Interactive mode", false},
    };
    for (const auto& c : cases) {
        active_mode = c.mode;
        interpreter_running = c.running;
        inline_input_active = c.inline_input;
        line_edit_mode = c.line_edit;
        // The first case leaves the event set. Without clearing it, the check below would pass in
        // later cases even if the help browser no longer set it.
        startup_done->clear();
        log.clear();
        focused.clear();

        controller().on_open_help_voiced();
        EXPECT_EQ(log, (std::vector<std::string>{"help browser"})) << c.spoken;
        EXPECT_TRUE(startup_done->is_set()) << c.spoken;
        EXPECT_EQ(queued(), (std::vector<std::string>{"purge:" + c.spoken}));
        EXPECT_TRUE(focused.empty()) << c.spoken;  // posted, after the current event
        // Pumping lets the posted request run. Waiting for one request is right only because
        // focused was emptied for this case.
        ASSERT_TRUE(focus_given(1)) << c.spoken;
        EXPECT_EQ(focused, (std::vector<std::string>{c.editor_focus ? "editor" : "input line"})) << c.spoken;
    }
}

TEST_F(ModeControllerTest, ApplicationMenuEndsTheStartScreenOrGivesWayToTheUpdateOffer) {
    controller().on_show_app_menu();
    EXPECT_TRUE(startup_done->is_set());
    EXPECT_EQ(queued(), (std::vector<std::string>{"purge:Interactive mode"}));
    ASSERT_TRUE(focus_given(1));
    EXPECT_EQ(focused, (std::vector<std::string>{"input line"}));

    // Closed by the start-up update check: the offer instead of the state.
    log.clear();
    // With the flag and the update both present, the menu closes without speaking the state or
    // ending in a plain return to the input line: the offer is posted, so it needs the pump below.
    closed_for_update = true;
    pending_update = PendingUpdate{"1.9", "https://example.invalid/setup"};
    controller().on_show_app_menu();
    EXPECT_TRUE(queued().empty());
    ASSERT_TRUE(pump_until([&] { return log.size() == 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"menu dialog", "offer 1.9 https://example.invalid/setup"}));
    // Both values were taken, not just looked at, so the same update is not offered again when the
    // menu is next closed.
    EXPECT_FALSE(closed_for_update);
    EXPECT_FALSE(pending_update);

    // The flag without a waiting update: nothing at all follows.
    log.clear();
    closed_for_update = true;
    controller().on_show_app_menu();
    // Nothing is expected, so there is no condition to wait for. The fixed pump gives a wrongly
    // posted offer time to show up in log.
    pump_for(20ms);
    EXPECT_EQ(log, (std::vector<std::string>{"menu dialog"}));
    EXPECT_TRUE(queued().empty());

    // In the virtual screen Ctrl+M and Ctrl+F1 only sound the invalid key.
    log.clear();
    // The first menu call of this test set the event. It is cleared so that the check below shows
    // that a refused key does not end the start screen.
    startup_done->clear();
    virtual_screen_active = true;
    controller().on_show_app_menu();
    controller().on_open_help_voiced();
    EXPECT_EQ(log, (std::vector<std::string>{"invalid key sound", "invalid key sound"}));
    EXPECT_FALSE(startup_done->is_set());
    EXPECT_TRUE(queued().empty());
}

TEST_F(ModeControllerTest, ActivationFocusesTheModesControlUnlessAProgramRuns) {
    struct Case {
        std::string mode;
        bool running, active;
        std::vector<std::string> focused;
    } cases[] = {
        {MODE_EDITOR, false, true, {"editor"}},
        {MODE_CONVERSATIONAL, false, true, {"input line"}},
        {MODE_CONVERSATIONAL, true, true, {}},
        {MODE_EDITOR, false, false, {}},
    };
    for (const auto& c : cases) {
        active_mode = c.mode;
        interpreter_is_running = c.running;
        focused.clear();
        controller().on_activate(c.active);
        EXPECT_TRUE(focused.empty()) << c.mode;  // posted, after the activation event
        // A fixed time rather than focus_given, because two of the cases expect no focus request
        // at all: activation during a run, and deactivation.
        pump_for(30ms);
        EXPECT_EQ(focused, c.focused) << c.mode << (c.running ? " running" : "") << (c.active ? "" : " inactive");
    }
}

TEST_F(ModeControllerTest, AnnounceCurrentModeNamesTheMode) {
    // The queue is read once at the end, so both the words and their order are checked, and the
    // second call must pick up the changed mode.
    controller()._announce_current_mode();
    active_mode = MODE_EDITOR;
    controller()._announce_current_mode();
    EXPECT_EQ(queued(), (std::vector<std::string>{"purge:Interactive mode", "purge:Editor mode"}));
}

TEST_F(ModeControllerTest, HtmlHelpOfTheLanguageElseCzechElseTheSpokenError) {
    TempDir app;
    set_app_dir(app.path());
    const fs::path cs = app.path() / "Help" / "cs" / "index.html";
    const fs::path en = app.path() / "Help" / "en" / "index.html";
    fs::create_directories(en.parent_path());
    fs::create_directories(app.path() / "Help" / "sk" / "index.html");  // a folder, not a page
    std::ofstream(en) << "<html></html>";

    // The order of the cases matters. A Czech page, once written, stays for the rest of the test,
    // so the cases without it come first. "sk" shows both outcomes: the error while the Czech page
    // is missing, then that page. The error names the Czech path, the last place tried.
    struct Case {
        std::string language;
        bool czech_page;
        std::string outcome;
    } cases[] = {
        {"en", false, "open " + en.string()},
        {"cs", false, "error box Help: Help file not found: " + cs.string()},
        {"sk", false, "error box Help: Help file not found: " + cs.string()},
        {"sk", true, "open " + cs.string()},
        {"es", true, "open " + cs.string()},
        {"../en", true, "open " + cs.string()},
    };
    for (const auto& c : cases) {
        if (c.czech_page) {
            fs::create_directories(cs.parent_path());
            std::ofstream(cs) << "<html></html>";
        }
        lang::set_language(c.language);
        log.clear();
        controller().on_open_help();
        EXPECT_EQ(log, (std::vector<std::string>{c.outcome})) << c.language;
    }
}

TEST_F(ModeControllerTest, TheHelpPageReachesTheDesktopOpenerAsOneArgument) {
    vontra::testing::FakeDesktopOpener opener;
    // Spaces, quotes, a semicolon, a dollar sign and a non-ASCII letter would be split, expanded
    // or garbled if the path went through a shell or a wrong encoding.
    const fs::path page = opener.place() / "it's a \"help\"; $HOME" / "ř" / "index.html";
    // Three slashes: an empty host followed by an absolute path. A space is not allowed in a URL,
    // so none may remain.
    EXPECT_EQ(file_url(page).rfind("file:///", 0), 0u);
    EXPECT_EQ(file_url(page).find(' '), std::string::npos);
    ASSERT_TRUE(open_in_default_program(page));
    // The brackets mark the limits of one argument, so a path split at its space could not match.
    // The opener's record may arrive after the call returns, hence the wait.
    EXPECT_TRUE(pump_until([&] { return opener.received() == "[" + page.string() + "]\n"; })) << opener.received();
}

TEST_F(ModeControllerTest, AboutIsSpokenBeforeItsBoxIsShown) {
    start_speech();
    controller().on_about();
    // No pump comes before this check: on_about returns only after it has asked for the box.
    ASSERT_TRUE(about_box);
    EXPECT_EQ(about_box->second, "About");
    EXPECT_EQ(about_box->first,
              std::string("Vontra Basic Interpreter\n\nVersion ") + APP_VERSION + "\nCopyright 2025 Kelbin\nSupported by Kelbin");
    // Exactly one utterance had been recorded when the box was asked for, so the speech came first
    // and was not repeated.
    EXPECT_EQ(spoken_before_box, 1u);
    EXPECT_EQ(recording->speaks()[0].spoken,
              std::string("About: Vontra Basic Interpreter. Version ") + APP_VERSION +
                  ". Copyright 2025 Kelbin. Supported by Kelbin. Press Enter.");
}

TEST_F(ModeControllerTest, AboutWaitsForItsSpeechOnlyAWhile) {
    // Must be set before controller() makes the controller. No worker is started, so the wait can
    // end only by running out.
    deps.about_speech_wait = 50ms;  // nothing speaks: the box comes after the wait
    const auto t0 = std::chrono::steady_clock::now();
    controller().on_about();
    EXPECT_TRUE(about_box);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 50ms);
    // The text stays queued after the wait has run out: giving up on the wait does not withdraw
    // the speech.
    ASSERT_EQ(queued().size(), 1u);
}

}  // namespace
