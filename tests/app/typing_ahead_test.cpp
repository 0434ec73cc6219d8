// Lines typed ahead with real key presses (XTest through the test's own X
// server) while the window is still answering the previous one: nothing
// the user typed after an Enter is erased or selected away by the steps
// that follow it (the greeting's prompt, "Ready" after each line, EDIT).
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::WindowTest;

class TypingAheadTest : public WindowTest {
protected:
    // Types `text` at a steady 30 ms a key, as a quick typist does.
    void type(const std::string& text) {
        for (char c : text) {
            wxUIActionSimulator().Text(std::string(1, c).c_str());
            testing::pump_for(std::chrono::milliseconds(30));
        }
    }
    void enter() {
        wxUIActionSimulator().Char(WXK_RETURN);
        testing::pump_for(std::chrono::milliseconds(30));
    }
    size_t readies() const {
        size_t n = 0;
        for (const auto& w : spoken()) n += w.find("Ready") != std::string::npos;
        return n;
    }
    std::vector<std::string> program() const {
        std::vector<std::string> lines;
        for (const auto& [number, line] : frame->interpreter->program_lines_snapshot()) lines.push_back(line.to_text());
        return lines;
    }
    std::string console() const { return frame->output_text->GetValue().utf8_string(); }
    void start_window_with_the_input_line_focused() {
        make_frame();
        frame->Raise();
        ASSERT_TRUE(pump_until([&] { return wxWindow::FindFocus() == frame->input_field; }));
    }
};

TEST_F(TypingAheadTest, ThreeLinesTypedBackToBackAreAllStored) {
    start_window_with_the_input_line_focused();
    // Begun before the greeting and its prompt step, ended after them.
    type("10 PRI");
    ASSERT_TRUE(pump_until([&] { return readies() == 1; }));
    testing::pump_for(std::chrono::milliseconds(100));
    type("NT 1");
    enter();
    // Begun before line 10 has been answered, ended after its "Ready".
    type("20 PRI");
    ASSERT_TRUE(pump_until([&] { return program().size() == 1 && readies() == 2; }));
    testing::pump_for(std::chrono::milliseconds(100));
    type("NT 2");
    enter();
    type("30 PRINT 3");
    enter();
    type("LIST");
    enter();
    const std::string listing = "LIST\n10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n";
    EXPECT_TRUE(pump_until([&] { return console().find(listing) != std::string::npos; })) << console();
    EXPECT_EQ(program(), (std::vector<std::string>{"10 PRINT 1", "20 PRINT 2", "30 PRINT 3"}));
}

TEST_F(TypingAheadTest, TextTypedInTheEditorDuringTheGreetingStaysInTheEditor) {
    start_window_with_the_input_line_focused();
    // F6 before the greeting's prompt step: that step must not take the
    // focus back to the input line under the user's hands.
    ASSERT_EQ(readies(), 0u);
    wxUIActionSimulator().Char(WXK_F6);
    ASSERT_TRUE(pump_until([&] { return frame->active_mode.load() == "editor"; }));
    ASSERT_TRUE(pump_until([&] { return readies() == 1; }));
    testing::pump_for(std::chrono::milliseconds(100));
    type("10 PRINT 5");
    EXPECT_TRUE(pump_until([&] { return frame->editor->GetValue() == "10 PRINT 5"; })) << frame->editor->GetValue();
    EXPECT_EQ(frame->input_field->GetValue(), "");
}

TEST_F(TypingAheadTest, EditPutsTheCaretAtTheEndOfTheLineAndTypingAppends) {
    start_window_with_the_input_line_focused();
    ASSERT_TRUE(pump_until([&] { return readies() == 1; }));
    type("10 PRINT 1");
    enter();
    ASSERT_TRUE(pump_until([&] { return program().size() == 1 && readies() == 2; }));
    type("EDIT 10");
    enter();
    ASSERT_TRUE(pump_until([&] { return frame->line_edit_mode && frame->input_field->GetValue() == "10 PRINT 1"; }));
    testing::pump_for(std::chrono::milliseconds(100));
    long from = 0, to = 0;
    frame->input_field->GetSelection(&from, &to);
    EXPECT_EQ(from, to);
    EXPECT_EQ(frame->input_field->GetInsertionPoint(), frame->input_field->GetLastPosition());
    type("0");
    enter();
    ASSERT_TRUE(pump_until([&] { return program() == std::vector<std::string>{"10 PRINT 10"}; }))
        << ::testing::PrintToString(program());
}

}  // namespace
}  // namespace vontra
