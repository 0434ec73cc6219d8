/*
 * Tests the decisions around a program run that need no window: which lines a RUN loads, where a
 * start line sits, what an interrupt says, and what the window shows, speaks and does when a run
 * ends. These are plain functions from values to values, so the cases stand in tables and share no
 * state. Line numbers and positions are different things here: a position is the zero-based index
 * of a line in number order.
 */
#include "console/run_rules.h"

#include <gtest/gtest.h>

namespace vontra {
namespace {

// Each line of the text must have a number, as it is dereferenced unchecked. Of two lines with one
// number only the later is kept.
std::map<long long, VontraBasicLine> program(const std::string& text) {
    std::map<long long, VontraBasicLine> lines;
    for (auto& line : text_to_lines(text)) lines[*line.line_number] = line;
    return lines;
}

std::vector<std::string> texts(const std::vector<VontraBasicLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.to_text());
    return out;
}

TEST(RunRules, RunLoadsTheInterpretersOwnLinesOnlyWhileTheEditorTextIsUnchanged) {
    auto held = program("10 PRINT 1\n20 END");
    // The bytes only mark the held line. Parsing the editor text could not bring them back, so
    // finding them later proves that the held lines themselves were used.
    held[10].raw_line = std::vector<std::uint8_t>{0x99, 0x20, 0x31};

    auto same = lines_to_run("10 PRINT 1\n20 END", std::string("10 PRINT 1\n20 END"), held);
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->parsed_afresh);
    ASSERT_EQ(same->lines.size(), 2u);
    EXPECT_TRUE(same->lines[0].raw_line.has_value()) << "the bytes of a loaded file are kept";

    struct Case {
        const char* name;
        std::string editor;
        std::optional<std::string> last_loaded;
        std::map<long long, VontraBasicLine> held;
        std::optional<std::vector<std::string>> lines;
    };
    // Held lines are used only if the text equals the last loaded one and there are any; all of
    // these cases miss one of the two. Fresh lines are sorted by number, so "20 END" typed first
    // still comes second, and lines with an equal number keep their typed order. With no numbered
    // line there is nothing to run and the result is empty, which differs from an empty list.
    const std::vector<Case> cases = {
        {"an edited text is parsed afresh", "10 PRINT 2", std::string("10 PRINT 1\n20 END"), held,
         std::vector<std::string>{"10 PRINT 2"}},
        {"nothing loaded yet", "20 END\n10 PRINT 1", std::nullopt, {}, std::vector<std::string>{"10 PRINT 1", "20 END"}},
        {"same text but no lines held", "10 END", std::string("10 END"), {}, std::vector<std::string>{"10 END"}},
        {"negative line numbers are left out", "-5 PRINT 1\n10 END", std::nullopt, {},
         std::vector<std::string>{"10 END"}},
        {"of one number twice the later stays last", "10 PRINT 1\n10 PRINT 2", std::nullopt, {},
         std::vector<std::string>{"10 PRINT 1", "10 PRINT 2"}},
        {"no numbered line", "PRINT 1\nhello", std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = lines_to_run(c.editor, c.last_loaded, c.held);
        // This has to stop the test on a mismatch, because the expected lines are dereferenced
        // below.
        ASSERT_EQ(got.has_value(), c.lines.has_value()) << c.name;
        if (got) {
            EXPECT_TRUE(got->parsed_afresh) << c.name;
            EXPECT_EQ(texts(got->lines), *c.lines) << c.name;
        }
    }
}

TEST(RunRules, StartLinesAndInterruptTexts) {
    const auto lines = program("10 A=1\n20 A=2\n30 END");
    EXPECT_EQ(position_of_line(lines, 20), 1);
    EXPECT_EQ(position_of_line(lines, 10), 0);
    // A number that is not in the program gives no position, and the nearest line is not taken
    // instead.
    EXPECT_EQ(position_of_line(lines, 25), std::nullopt);
    EXPECT_EQ(position_of_line({}, 10), std::nullopt);

    // The first argument is a position and not a line number: 1 is the second line, numbered 20.
    EXPECT_EQ(interrupt_text(1, lines), "Program interrupted at line 20.");
    EXPECT_EQ(interrupt_text(0, lines), "Program interrupted at line 10.");
    // With 3 lines the valid positions are 0 to 2, so 3 is the first one past the end. Outside the
    // range the text names no line.
    for (long long past : {3LL, -1LL, 1LL << 60})
        EXPECT_EQ(interrupt_text(past, lines), "Program interrupted by user.") << past;
    EXPECT_EQ(interrupt_text(0, {}), "Program interrupted by user.");
}

TEST(RunRules, TheRunStateReportDecidesTextsModeAndWhatFollows) {
    using F = RunStatePlan::FollowUp;
    struct Case {
        const char* name;
        std::optional<std::string> reason;
        AfterRunSettings settings;
        std::string show, speak;
        bool conversational;
        F follow_up;
    };
    const AfterRunSettings defaults{};
    const AfterRunSettings keep_mode{"startup_screen", false, "conversational"};
    const AfterRunSettings close{"close", false, "conversational"};
    const AfterRunSettings menu{"startup_screen", true, "menu"};
    const AfterRunSettings back{"conversational", false, "catalog"};
    // The reason alone decides the texts, and the interrupt text appears only for "interrupted".
    // The conversational flag follows the settings whatever the reason, so a listing, with no
    // reason, still has it true with the defaults and false with close. A follow-up needs both:
    // close acts after "ended" and "new", but an interrupt or an error leaves the window open so
    // that its message can be read.
    const std::vector<Case> cases = {
        {"ended", "ended", defaults, "Ready\n", "Ready", true, F::NONE},
        {"new", "new", defaults, "Ready\n", "Ready", true, F::NONE},
        {"error", "error", defaults, "Ready\n", "Ready", true, F::NONE},
        {"interrupted", "interrupted", defaults, "Stop.\nReady\n", "Stop. Ready", true, F::NONE},
        {"a listing or the start report", std::nullopt, defaults, "", "", true, F::NONE},
        {"an unknown reason", "odd", defaults, "", "", true, F::NONE},
        {"the mode of the last RUN kept", "ended", keep_mode, "Ready\n", "Ready", false, F::NONE},
        {"after_run_action conversational", "ended", back, "Ready\n", "Ready", true, F::NONE},
        {"close after an end", "ended", close, "Ready\n", "Ready", false, F::CLOSE},
        {"close after NEW", "new", close, "Ready\n", "Ready", false, F::CLOSE},
        {"no close after an interrupt", "interrupted", close, "Stop.\nReady\n", "Stop. Ready", false, F::NONE},
        {"no close after an error", "error", close, "Ready\n", "Ready", false, F::NONE},
        {"no close after a listing", std::nullopt, close, "", "", false, F::NONE},
        {"the start screen after an end", "ended", menu, "Ready\n", "Ready", true, F::START_SCREEN},
        {"no start screen after an error", "error", menu, "Ready\n", "Ready", true, F::NONE},
        {"no start screen without one", "ended", keep_mode, "Ready\n", "Ready", false, F::NONE},
    };
    for (const auto& c : cases) {
        // "Stop." is passed in each case, so a plan that used it for another reason would show it.
        // For "interrupted" it is followed by a line end on the screen but by a space in speech.
        const RunStatePlan plan = plan_running_state(c.reason, "Stop.", c.settings);
        EXPECT_EQ(plan.show, c.show) << c.name;
        EXPECT_EQ(plan.speak, c.speak) << c.name;
        EXPECT_EQ(plan.conversational, c.conversational) << c.name;
        EXPECT_EQ(plan.follow_up, c.follow_up) << c.name;
    }
    // The plan carries the name of the start screen along, so its user needs no second look at the
    // settings.
    EXPECT_EQ(plan_running_state("ended", "", menu).start_screen, "menu");
}

}  // namespace
}  // namespace vontra
