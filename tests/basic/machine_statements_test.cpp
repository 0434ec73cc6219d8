// The statement table's rows and the statements that touch the machine:
// OFF ERROR, CURSOR, POKE, OUT, CLEAR, PITCH, RANDOMIZE, ERASE, MODE, KEY$.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/random.h"
#include "tests/basic/program_runner.h"

using vontra::VontraInterpreter;
using vontra::testing::ProgramRunner;

namespace {

bool has_array(const VontraInterpreter& vi, const std::string& key) { return vi.array_vars.count(key) > 0; }

// A missing variable reads as -1, a value no test here expects, so a statement that stored nothing
// fails the comparison instead of throwing.
double number(const VontraInterpreter& vi, const std::string& key) {
    auto it = vi.scalar_vars.find(key);
    return it == vi.scalar_vars.end() ? -1 : vontra::as_double(it->second);
}

// A row passes when its program ends normally and leaves a trace that the lambda finds in the
// interpreter, the console or the front end. DIM Q(3) gives a dimension of 4 because indices run
// from 0 to 3. After READ A, B the RESTORE rewinds, so READ C takes 1 again and leaves the data
// pointer at 1.
TEST(StatementTable, EveryRowReachesItsStatement) {
    struct Case {
        const char* program;
        std::function<bool(ProgramRunner&)> effect;
    } cases[] = {
        {"10 A=1: REM A=2", [](ProgramRunner& r) { return number(*r.interpreter, "A") == 1; }},
        {"10 ON ERROR GOTO 10: OFF ERROR", [](ProgramRunner& r) { return !r.interpreter->on_error_goto_line; }},
        {"10 CURSOR 3, 4",
         [](ProgramRunner& r) {
             return r.interpreter->current_print_col == 3 && r.interpreter->current_print_row == 4 &&
                    r.interpreter->cursor_was_set;
         }},
        {"10 PRINT \"P\"", [](ProgramRunner& r) { return r.console() == "P\n"; }},
        {"10 ? \"Q\"", [](ProgramRunner& r) { return r.console() == "Q\n"; }},
        {"10 SAY \"S\"", [](ProgramRunner& r) { return r.console() == "S\n"; }},
        {"10 LPRINT \"L\"", [](ProgramRunner& r) { return r.front_end.lprints().size() == 1; }},
        {"10 POKE 1000, 7", [](ProgramRunner& r) { return r.front_end.memory_map->peek(1000) == 7; }},
        {"10 OUT 16, 9", [](ProgramRunner& r) { return r.interpreter->port_state.at(16) == 9; }},
        {"10 DATA 1, 2", [](ProgramRunner& r) { return r.console().empty(); }},
        {"10 DATA 1, 2\n20 READ A, B: RESTORE: READ C",
         [](ProgramRunner& r) { return number(*r.interpreter, "C") == 1 && r.interpreter->data_pointer == 1; }},
        {"10 DIM Q(3)", [](ProgramRunner& r) { return r.interpreter->array_vars.at("Q").dims.at(0) == 4; }},
        {"10 A=1: B(2)=3: CLEAR",
         [](ProgramRunner& r) { return r.interpreter->scalar_vars.empty() && r.interpreter->array_vars.empty(); }},
        {"10 PITCH 80", [](ProgramRunner& r) { return r.interpreter->pitch_period == 80; }},
        {"10 CLICK 1", [](ProgramRunner& r) { return r.front_end.sound_worker().messages().size() == 1; }},
        {"10 BEEP", [](ProgramRunner& r) { return r.front_end.sound_worker().messages().size() == 1; }},
        {"10 SOUND 440", [](ProgramRunner& r) { return r.front_end.sound_worker().messages().size() == 1; }},
        {"10 INPUT A", [](ProgramRunner& r) { return r.front_end.input_calls().size() == 1; }},
        {"10 ERASE", [](ProgramRunner& r) { return r.front_end.calls("erase") == 1; }},
        {"10 RENUM 100", [](ProgramRunner& r) { return r.interpreter->program_lines.count(100) == 1; }},
        {"10 LIST", [](ProgramRunner& r) { return r.console() == "10 LIST\n"; }},
        {"10 LLIST", [](ProgramRunner& r) { return r.front_end.lprints().size() == 1; }},
        {"10 EDIT 10", [](ProgramRunner& r) { return r.front_end.texts("prepare_line_edit").size() == 1; }},
        {"10 MODE 1", [](ProgramRunner& r) { return r.interpreter->output_mode == 1; }},
        {"10 KEY$", [](ProgramRunner& r) { return r.front_end.calls("key") == 1; }},
        {"10 LOAD \"x\"", [](ProgramRunner& r) { return r.front_end.texts("load_file").size() == 1; }},
        // SAVE writes a file: its row is tested with the other program files.
        {"10 DIR", [](ProgramRunner& r) { return r.front_end.calls("open_file_dialog") == 1; }},
        // Lower case words are the same statements.
        {"10 pitch 90: cursor 1, 2", [](ProgramRunner& r) { return r.interpreter->pitch_period == 90; }},
    };
    for (const Case& c : cases) {
        // A new runner for each row keeps the call counts and variables of one row out of the
        // next; the checks for exactly one call or message rely on it.
        ProgramRunner runner;
        runner.front_end.start_queue_workers();
        runner.run(c.program);
        EXPECT_EQ(runner.end_reason(), "ended") << c.program << "\n" << runner.console();
        // Effects that use at() throw when the entry is missing, which ends the loop, so later
        // rows are then not tried.
        EXPECT_TRUE(c.effect(runner)) << c.program;
    }
}

// The message quotes just the first word, in upper case and with its $: clik 1 is reported as
// 'CLIK'. ERROR is refused here although ON ERROR and OFF ERROR are statements.
TEST(StatementTable, AnyOtherWordIsAnUnknownCommand) {
    struct Case {
        const char* program;
        const char* word;
    } cases[] = {
        {"10 TIME$ = \"12:00:00\"", "TIME$"}, {"10 DATE$ = \"1.1.2000\"", "DATE$"},
        {"10 EXIT", "EXIT"},   {"10 FREE", "FREE"},   {"10 FORMAT", "FORMAT"},
        {"10 SETFORMAT 1", "SETFORMAT"},    {"10 CALL 100", "CALL"}, {"10 ERROR 5", "ERROR"},
        {"10 PRONT 5", "PRONT"}, {"10 clik 1", "CLIK"},
    };
    for (const Case& c : cases) {
        ProgramRunner runner;
        runner.run(c.program);
        EXPECT_EQ(runner.console(),
                  std::string("ERROR on line 10: Unknown command or syntax error: '") + c.word + "'\n")
            << c.program;
    }
}

// Wrong counts, wrong types and values outside a range have messages of their own. A bare OFF is
// reported with a trailing blank, where the rest of the statement would stand.
TEST(MachineStatements, ErrorsStopTheRunWithTheirMessages) {
    struct Case {
        const char* program;
        const char* message;
    } cases[] = {
        {"10 CURSOR 5", "CURSOR command requires two arguments: x, y."},
        {"10 CURSOR 1, 2, 3", "CURSOR command requires two arguments: x, y."},
        {"10 CURSOR \"A\", 2", "Invalid CURSOR arguments: numbers x, y expected."},
        {"10 CURSOR 1, \"2.5\"", "Invalid CURSOR arguments: numbers x, y expected."},
        {"10 OFF X Y", "Unknown command: OFF X Y"},
        {"10 OFF", "Unknown command: OFF "},
        {"10 POKE 300", "Invalid POKE syntax: 'address, value' expected."},
        {"10 POKE 1000, 256", "The value must be an integer in the range 0-255"},
        {"10 POKE 70000, 1", "The address must be an integer in the range 0-65535."},
        {"10 OUT 16", "OUT command requires at least two arguments: OUT port, data."},
        {"10 PITCH", "PITCH command requires an argument."},
        {"10 PITCH 256", "PITCH value must be in range 0–255."},
        {"10 PITCH -1", "PITCH value must be in range 0–255."},
        {"10 MODE", "MODE command requires argument 0 or 1."},
        {"10 MODE 2", "Invalid value for MODE. Use 0 or 1."},
    };
    for (const Case& c : cases) {
        ProgramRunner runner;
        runner.run(std::string(c.program) + "\n20 PRINT \"NOT REACHED\"");
        EXPECT_EQ(runner.console(), std::string("ERROR on line 10: ") + c.message + "\n") << c.program;
    }
}

// Positions are cut to whole numbers and held within columns 0-79 and rows 0-23: 100, -5 becomes
// 79, 0 and 12.9 becomes 12. Text is accepted when it holds a whole number, so " 7 " gives 7,
// while the error table above refuses "2.5".
TEST(MachineStatements, CursorClampsAndTruncatesAndThenPrintsThere) {
    struct Case {
        const char* args;
        long long col, row;
    } cases[] = {{"100, -5", 79, 0}, {"12.9, 3", 12, 3}, {"\" 7 \", 23.99", 7, 23}, {"-1, 99", 0, 23}};
    for (const Case& c : cases) {
        ProgramRunner runner;
        runner.run(std::string("10 CURSOR ") + c.args);
        EXPECT_EQ(runner.interpreter->current_print_col, c.col) << c.args;
        EXPECT_EQ(runner.interpreter->current_print_row, c.row) << c.args;
    }
    ProgramRunner runner;
    // Here the position is read from the output that reached the front end, which shows that PRINT
    // uses what CURSOR set.
    runner.run("10 CURSOR 5, 2: PRINT \"HERE\"");
    const auto outputs = runner.front_end.outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].cursor_col, 5);
    EXPECT_EQ(outputs[0].cursor_row, 2);
}

TEST(MachineStatements, OffErrorSwitchesTheHandlerOff) {
    for (const char* off : {"OFF ERROR", "OFF ERROR 10", "off error"}) {
        ProgramRunner runner;
        runner.run(std::string("10 ON ERROR GOTO 100: ") + off + "\n20 PRINT 1/0\n100 PRINT \"HANDLED\"");
        EXPECT_EQ(runner.console(), "ERROR on line 20: Division by zero.\n") << off;
    }
}

TEST(MachineStatements, OutMasksPortAndBytesAndWritesEveryByte) {
    ProgramRunner runner;
    // Ports wrap at 16 bits and data at 8: 65541 - 65536 is port 5, 300 - 256 is 44, and -1
    // becomes port 65535 with byte 255. Of the three bytes sent to port 16 the last one stays, and
    // INP reads it back.
    runner.run("10 OUT 65541, 300\n20 OUT 16, 1, 2, 3\n30 OUT -1, -1\n40 A = INP(16)");
    const VontraInterpreter& vi = *runner.interpreter;
    EXPECT_EQ(vi.port_state.at(5), 44);
    EXPECT_EQ(vi.port_state.at(16), 3);
    EXPECT_EQ(vi.port_state.at(65535), 255);
    EXPECT_EQ(number(vi, "A"), 3);

    // The power strobe ends the statement: later bytes are not written, and
    // the run ends as a switched-off machine.
    ProgramRunner strobe;
    strobe.run("10 OUT 16, 0\n20 OUT 184, 1\n30 OUT 16, 5");
    EXPECT_EQ(strobe.interpreter->port_state.at(16), 0);
    EXPECT_EQ(strobe.front_end.calls("quit_app"), 1);
    EXPECT_EQ(strobe.end_reason(), "ended");
}

TEST(MachineStatements, PokeWritesMemoryAndAPokeIntoTheProgramRebuildsItAtOnce) {
    ProgramRunner runner;
    runner.run("10 POKE 40000, 255: POKE 40001, 0");
    EXPECT_EQ(runner.front_end.memory_map->peek(40000), 255);

    // Line 20 says HELLO; line 10 turns its H into a J before line 20 runs.
    const std::string program = "10 POKE 100, 74\n20 PRINT \"HELLO\"";
    ProgramRunner image;
    image.load(program);
    int h_address = 0;
    // Looks for H followed by E, so that a lone H elsewhere is not taken for the text. The search
    // ends at the first hit, and 0 stands for not found.
    for (int a = VontraInterpreter::PROGRAM_RAM_BASE; a < 400 && !h_address; ++a)
        if (image.front_end.memory_map->peek(a) == 'H' && image.front_end.memory_map->peek(a + 1) == 'E') h_address = a;
    ASSERT_GT(h_address, 0);
    // The address must have three digits like the 100 it replaces: the patched line then has the
    // same length and the H stays where it was found.
    ASSERT_EQ(std::to_string(h_address).size(), 3u);
    std::string patched = program;
    patched.replace(patched.find("100"), 3, std::to_string(h_address));
    image.run(patched);
    EXPECT_EQ(image.console(), "JELLO\n");
    EXPECT_EQ(image.interpreter->program_lines.at(20).to_text(), "20 PRINT \"JELLO\"");
    EXPECT_GE(image.front_end.calls("update_editor"), 1);
}

TEST(MachineStatements, PitchModeAndClearSetTheirState) {
    ProgramRunner runner;
    // PITCH and MODE cut the fraction before they judge the value: 255.9 passes as 255 and 1.5
    // counts as 1.
    runner.run("10 PITCH 255.9: MODE 1.5\n20 DEF FNA(X) = X + 1\n30 DATA 1, 2\n40 READ A: B$(1) = \"X\": CLEAR 5\n"
               "50 C = FNA(1): READ D");
    const VontraInterpreter& vi = *runner.interpreter;
    EXPECT_EQ(vi.pitch_period, 255);
    EXPECT_EQ(vi.output_mode, 1);
    // CLEAR forgot A and B$ but kept the function and the DATA pointer.
    EXPECT_EQ(vi.scalar_vars.count("A"), 0u);
    EXPECT_FALSE(has_array(vi, "B$"));
    // FNA(1) still gives 1 + 1 after CLEAR. READ D gets 2 because READ A had used up the 1; a
    // rewound pointer would give 1 again.
    EXPECT_EQ(number(vi, "C"), 2);
    EXPECT_EQ(number(vi, "D"), 2);
}

TEST(MachineStatements, RandomizeReseedsTheGenerator) {
    vontra::random_seed(7);
    const double first = vontra::random_uniform();
    // Seeding with 7 again rewinds the generator, so the next draw would repeat first if RANDOMIZE
    // did nothing. The inequality also shows that RANDOMIZE 7 does not lead to the sequence of
    // random_seed(7).
    vontra::random_seed(7);
    ProgramRunner runner;
    runner.run("10 RANDOMIZE 7");
    EXPECT_NE(vontra::random_uniform(), first);
}

TEST(MachineStatements, EraseWithoutItsCallbackSaysSo) {
    ProgramRunner runner;
    runner.interpreter->erase_callback = nullptr;
    // The notice carries no line number, and the run still ends normally rather than as an error.
    runner.run("10 ERASE 1, 2");
    EXPECT_EQ(runner.console(), "ERASE: (callback is not defined)\n");
    EXPECT_EQ(runner.end_reason(), "ended");
}

TEST(MachineStatements, KeyStatementEmptiesTheKeyBuffer) {
    ProgramRunner runner;
    runner.front_end.press_key("A");
    runner.front_end.press_key("B");
    // Both keys are waiting before the run starts. The statement takes one and throws it away, the
    // two function calls take what is left, and with nothing left the function returns an empty
    // text.
    runner.run("10 KEY$: A$ = KEY$: B$ = KEY$");
    // KEY$ dropped A; the function then got B, and nothing after it.
    EXPECT_EQ(runner.interpreter->scalar_vars.at("A$"), vontra::Value(std::string("B")));
    EXPECT_EQ(runner.interpreter->scalar_vars.at("B$"), vontra::Value(std::string()));

    // Without a key buffer the statement does nothing.
    ProgramRunner bare;
    bare.interpreter->key_callback = nullptr;
    bare.run("10 KEY$\n20 PRINT \"GO ON\"");
    EXPECT_EQ(bare.console(), "GO ON\n");
}

}  // namespace
