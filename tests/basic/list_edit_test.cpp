// LIST, LLIST and EDIT: what reaches the console, the printer buffer and
// the input line.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "basic/errors.h"
#include "tests/basic/statement_fixture.h"

using namespace vontra;
using namespace vontra::testing;

namespace {

// The gaps between the numbers let a listing start between two lines, and the č checks that a
// character outside ASCII survives storing and listing.
constexpr const char* PROGRAM = "10 PRINT \"čau\"\n20 GOTO 10\n30 END";

// The front end keeps collecting calls for the whole test. Both helpers therefore take the count
// noted before a statement and return only what came after it.
class Listing : public StatementFixture {
protected:
    // The texts printed since the first `from` of them.
    std::vector<std::string> printed(std::size_t from = 0) const {
        std::vector<std::string> texts;
        const auto calls = front_end.lprints();
        for (std::size_t i = from; i < calls.size(); ++i) {
            // Checked inside the helper, so each test that reads the printer texts also proves
            // that they ended with a newline.
            EXPECT_TRUE(calls[i].add_newline);
            texts.push_back(calls[i].text);
        }
        return texts;
    }
    std::vector<std::string> shown(std::size_t from = 0) const {
        const auto texts = front_end.output_texts();
        // from must not exceed the number of texts, or the range would start past its end.
        return {texts.begin() + static_cast<std::ptrdiff_t>(from), texts.end()};
    }
};

TEST_F(Listing, StartLinesOnTheConsoleAndThePrinter) {
    struct Case {
        const char* args;
        std::vector<std::string> lines;  // what LLIST prints; LIST shows one empty line for none
    };
    // The argument is the first line to list and need not exist: 15 starts at 20. Fractions are
    // cut off, for 20.7 rounded to 21 would start at 30. A string holding a number is accepted,
    // and a negative start lists everything.
    const Case cases[] = {
        {"", {"10 PRINT \"čau\"", "20 GOTO 10", "30 END"}},
        {" 15", {"20 GOTO 10", "30 END"}},
        {" 20.7", {"20 GOTO 10", "30 END"}},
        {" \"30\"", {"30 END"}},
        {" 31", {}},
        {" -5", {"10 PRINT \"čau\"", "20 GOTO 10", "30 END"}},
    };
    load(PROGRAM);
    // Differs from the initial 56, so the check at the end proves that LIST passes on the current
    // pitch.
    interpreter->pitch_period = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::size_t shown_before = front_end.outputs().size();
        const std::size_t printed_before = front_end.lprints().size();
        execute(std::string("LIST") + c.args);
        execute(std::string("LLIST") + c.args);
        // With nothing to list, as for 31, the console still gets one empty line while the printer
        // gets none.
        EXPECT_EQ(shown(shown_before), c.lines.empty() ? std::vector<std::string>{""} : c.lines);
        EXPECT_EQ(printed(printed_before), c.lines);
    }
    for (const auto& call : front_end.outputs()) {
        EXPECT_TRUE(call.add_newline);
        EXPECT_EQ(call.pitch, 70);
    }
}

TEST_F(Listing, EmptyProgramTakesTheEditorsProgramOrGivesOneEmptyLine) {
    execute("LIST");
    execute("LLIST");
    EXPECT_EQ(front_end.output_texts(), std::vector<std::string>{""});
    EXPECT_TRUE(front_end.lprints().empty());

    // With a program in the editor, the listing shows it; a failing editor
    // sync is ignored.
    front_end.on_sync_program_from_editor = [this] { load("5 CLS"); };
    execute("LLIST");
    EXPECT_EQ(printed(), std::vector<std::string>{"5 CLS"});
    // Empties the program again, so that LIST turns to the editor once more and meets the failing
    // sync.
    interpreter->reset();
    front_end.on_sync_program_from_editor = [] { throw std::runtime_error("editor gone"); };
    execute("LIST");
    // One empty line from the first LIST and one from this one; the LLIST output went to the
    // printer.
    EXPECT_EQ(shown(), (std::vector<std::string>{"", ""}));
}

TEST_F(Listing, ArgumentErrors) {
    load(PROGRAM);
    struct Case {
        const char* statement;
        const char* message;
    };
    const Case cases[] = {
        {"LIST \"abc\"", "LIST: invalid parameter."},
        {"LLIST \"abc\"", "LLIST: invalid parameter."},
        {"EDIT", "Syntax error: EDIT requires a line number."},
        {"EDIT \"x\"", "Syntax error: EDIT requires a line number."},
        {"EDIT 1/0", "Syntax error: EDIT requires a line number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(value_error_of(c.statement), c.message);
    }
    // The errors come before any output, so a bad argument leaves no partial listing.
    EXPECT_TRUE(front_end.outputs().empty());
    EXPECT_TRUE(front_end.lprints().empty());
}

TEST_F(Listing, StopRequestEndsTheListingBeforeTheNextLine) {
    InterpreterCallbacks callbacks = front_end.callbacks();
    std::vector<std::string> shown;
    callbacks.output_callback = [&](const std::string& text, bool, int, std::optional<int>, std::optional<int>) {
        shown.push_back(text);
        // interpreter is looked up when the callback runs, so this stops the instance that
        // make_interpreter() creates below.
        interpreter->stop();  // the user interrupts while the first line is spoken
    };
    make_interpreter(callbacks);
    load(PROGRAM);
    interpreter->stop();  // an old request does not stop a new listing
    execute("LIST");
    EXPECT_EQ(shown, std::vector<std::string>{"10 PRINT \"čau\""});
}

TEST_F(Listing, ShowsTheImageAsAPokeLeftIt) {
    load("10 PRINT \"HELLO\"");
    // 264 is where the H of HELLO lies in the program image, 7 bytes after its base 257.
    memory->poke(264, 'J');  // what POKE 264, 74 does
    // Writing to the memory directly goes past the interpreter, so the flag that tells it the
    // image has changed is set by hand.
    internals(*interpreter).program_ram_dirty() = true;
    execute("LIST");
    EXPECT_EQ(front_end.output_texts(), std::vector<std::string>{"10 PRINT \"JELLO\""});
}

TEST_F(Listing, EditHandsTheLineToTheInputLine) {
    load(PROGRAM);
    execute("EDIT 20");
    // A missing line is reported on the console and not thrown, and nothing reaches the input
    // line.
    execute("EDIT 25");
    EXPECT_EQ(front_end.texts("prepare_line_edit"), std::vector<std::string>{"20 GOTO 10"});
    EXPECT_EQ(front_end.output_texts(), std::vector<std::string>{"ERROR: Line 25 does not exist."});

    InterpreterCallbacks callbacks = front_end.callbacks();
    callbacks.prepare_line_edit_callback = [](const std::string&) { throw std::runtime_error("no input line"); };
    make_interpreter(callbacks);
    load(PROGRAM);
    EXPECT_NO_THROW(execute("EDIT 10"));
}

}  // namespace
