// The console and the interactive mode in a real main window: the console
// control's writes, erasing, the prompt step, and where a line typed in the
// input line goes.
#include <wx/textctrl.h>

#include <thread>

#include "speech/cue_sounds.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::WindowTest;

class ConsoleWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        make_frame();
        // These tests take the typed lines themselves.
        frame->_stop_command_loop();
        settle();
        frame->output_text->Clear();
    }
    std::string console() const { return frame->output_text->GetValue().utf8_string(); }
    // The words spoken since `from`.
    std::vector<std::string> spoken_since(size_t from) const {
        auto words = spoken();
        return std::vector<std::string>(words.begin() + static_cast<long>(std::min(from, words.size())), words.end());
    }
    std::vector<std::string> typed_lines() {
        std::vector<std::string> lines;
        auto& queue = frame->interactive_state->command_lines;
        while (queue.size() > 0) {
            std::atomic<bool> stop{false};
            if (auto line = queue.wait_take([] { return true; }, stop)) lines.push_back(*line);
        }
        return lines;
    }
    void type_and_enter(const std::string& text) {
        frame->input_field->SetValue(wxString::FromUTF8(text));
        frame->_hand_over_input_line();
        testing::pump_for(std::chrono::milliseconds(20));
    }
};

TEST_F(ConsoleWindowTest, TheConsoleControlWrapsTrimsAndWritesAtAPosition) {
    std::string long_line(81, 'a');
    frame->simple_append(long_line + "\n");
    EXPECT_EQ(console(), std::string(80, 'a') + "\na\n");
    for (int i = 0; i < 30; ++i) frame->simple_append("line " + std::to_string(i) + "\n");
    const std::string text = console();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 23);
    EXPECT_EQ(text.substr(0, 8), "line 7\nl");
    EXPECT_EQ(frame->output_text->GetInsertionPoint(), frame->output_text->GetLastPosition());

    frame->output_text->Clear();
    frame->insert_text_at_position("žluť", 1, 2);
    EXPECT_EQ(console(), "\n  žluť");
    EXPECT_EQ(frame->output_text->GetInsertionPoint(), frame->output_text->GetLastPosition());
}

TEST_F(ConsoleWindowTest, AnEraseAfterOutputPostedSinceTheLastEraseIsNotLost) {
    frame->simple_append("old\n");
    std::thread program([&] {
        frame->_erase_output();
        frame->post_to_gui([this] { frame->simple_append("between\n"); });
        frame->_erase_output();
        frame->_erase_output();  // joined to the one before: nothing in between
    });
    program.join();
    ASSERT_TRUE(pump_until([&] { return !frame->console_output()._erase_pending; }));
    testing::pump_for(std::chrono::milliseconds(20));
    EXPECT_EQ(console(), "");

    // An erase followed by output keeps the output.
    frame->_erase_output();
    frame->post_to_gui([this] { frame->simple_append("after\n"); });
    ASSERT_TRUE(pump_until([&] { return console() == "after\n"; }));
}

TEST_F(ConsoleWindowTest, ThePromptStepSaysReadyAndFocusesTheInputLineKeepingWhatWasTypedAhead) {
    const size_t before = settle();
    frame->editor->SetFocus();
    frame->input_field->SetValue("typed ahead");
    frame->input_field->SetInsertionPointEnd();
    frame->inline_input_active = true;
    frame->line_edit_mode = true;
    frame->_prepare_gui_for_conversational_input();
    EXPECT_EQ(console(), "Ready\n");
    // Neither cleared nor selected, so that the next key adds to it.
    EXPECT_EQ(frame->input_field->GetValue(), "typed ahead");
    long from = 0, to = 0;
    frame->input_field->GetSelection(&from, &to);
    EXPECT_EQ(from, to);
    EXPECT_EQ(frame->input_field->GetInsertionPoint(), frame->input_field->GetLastPosition());
    EXPECT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input_field; }));
    EXPECT_FALSE(frame->inline_input_active);
    EXPECT_FALSE(frame->line_edit_mode);
    ASSERT_TRUE(pump_until([&] { return spoken_since(before) == std::vector<std::string>{"Ready"}; }));

    // The start screen takes "Ready" away once.
    frame->suppress_startup_ready = true;
    frame->_prepare_gui_for_conversational_input();
    frame->_prepare_gui_for_conversational_input(false);
    EXPECT_EQ(console(), "Ready\n");
    EXPECT_FALSE(frame->suppress_startup_ready);

    // While a run holds the input line for its INPUT, the INPUT keeps it.
    frame->interpreter_is_running = true;
    frame->inline_input_active = true;
    frame->_prepare_gui_for_conversational_input(false);
    EXPECT_TRUE(frame->inline_input_active);
    frame->interpreter_is_running = false;
}

TEST_F(ConsoleWindowTest, ARunGivesBackAnEmptyInputLineWhileAListingKeepsWhatWasTyped) {
    // A run locks the window: what the input line held goes, and so does an
    // answer begun for an INPUT that the run's end abandons.
    frame->input_field->SetValue("PRI");
    frame->editor->SetValue("10 GOTO 10\n");
    frame->run_program();
    ASSERT_TRUE(pump_until([&] { return frame->interpreter->_is_running.load(); }));
    EXPECT_EQ(frame->input_field->GetValue(), "");
    frame->input_field->SetValue("12");
    frame->program_runs().on_interrupt_program();
    ASSERT_TRUE(pump_until([&] { return !frame->interpreter_is_running && frame->input_field->IsEnabled(); }));
    EXPECT_EQ(frame->input_field->GetValue(), "");

    // A listing locks nothing: a line typed ahead during it stays.
    frame->_set_interpreter_running_state_on_main_thread(true, std::nullopt);
    frame->input_field->SetValue("PRINT 5");
    frame->_set_interpreter_running_state_on_main_thread(false, std::nullopt);
    EXPECT_EQ(frame->input_field->GetValue(), "PRINT 5");
}

TEST_F(ConsoleWindowTest, ResetToTheInteractiveModeCutsReadyWithInteractiveMode) {
    frame->active_mode = std::string("editor");
    const size_t before = settle();
    frame->_reset_to_conversational_mode();
    EXPECT_EQ(frame->active_mode.load(), "conversational");
    EXPECT_EQ(console(), "Ready\n");
    ASSERT_TRUE(pump_until([&] { return !spoken_since(before).empty() && spoken_since(before).back() == "Interactive mode"; }));
}

TEST_F(ConsoleWindowTest, EnterHandsTheTypedLineToItsTaker) {
    // The command loop: echoed, queued, the input line cleared.
    type_and_enter("  PRINT 2+2  ");
    EXPECT_EQ(console(), "PRINT 2+2\n");
    EXPECT_TRUE(frame->input_field->GetValue().empty());
    EXPECT_EQ(typed_lines(), std::vector<std::string>{"PRINT 2+2"});

    // INPUT waits: the line goes to input_result and wakes it.
    frame->inline_input_active = true;
    frame->input_event->clear();
    type_and_enter(" 42 ");
    EXPECT_EQ(frame->input_result.load(), std::optional<std::string>("42"));
    EXPECT_TRUE(frame->input_event->is_set());
    EXPECT_EQ(console(), "PRINT 2+2\n42\n");
    EXPECT_TRUE(typed_lines().empty());

    // Line editing: the edited line goes to the command loop, not echoed.
    frame->line_edit_mode = true;
    type_and_enter("10 PRINT 1");
    EXPECT_FALSE(frame->line_edit_mode);
    EXPECT_FALSE(frame->inline_input_active);
    EXPECT_EQ(typed_lines(), std::vector<std::string>{"10 PRINT 1"});
    EXPECT_EQ(console(), "PRINT 2+2\n42\n");

    // A run with no INPUT waiting does not take the line; the user hears so.
    frame->interpreter_is_running = true;
    type_and_enter("LIST");
    EXPECT_TRUE(typed_lines().empty());
    EXPECT_EQ(frame->input_field->GetValue(), "LIST");
    frame->interpreter_is_running = false;
}

TEST_F(ConsoleWindowTest, ProgramMenuCommandsTypeTheirCommand) {
    wxCommandEvent event;
    frame->on_program_list(event);
    frame->on_program_dir(event);
    EXPECT_EQ(console(), "LIST\nDIR\n");
    EXPECT_EQ(typed_lines(), (std::vector<std::string>{"LIST", "DIR"}));
    EXPECT_EQ(frame->_conversational_pre_announce.load(), std::optional<std::string>("Disk directory"));

    // In the editor mode only Continue is typed; during a run nothing.
    frame->active_mode = std::string("editor");
    frame->on_program_list(event);
    frame->on_program_dir(event);
    frame->on_program_cont(event);
    EXPECT_EQ(typed_lines(), std::vector<std::string>{"CONT"});
    EXPECT_EQ(frame->_conversational_pre_announce.load(), std::optional<std::string>("Resuming"));
    frame->interpreter_is_running = true;
    frame->on_program_cont(event);
    EXPECT_TRUE(typed_lines().empty());
    frame->interpreter_is_running = false;
}

}  // namespace
}  // namespace vontra
