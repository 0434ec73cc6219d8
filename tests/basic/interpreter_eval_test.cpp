// The interpreter as the evaluators' context: its variables, functions,
// memory, key buffer, print position, ports, sensor and clock.
#include <gtest/gtest.h>

#include <string>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/temp_dir.h"

using namespace vontra;

namespace {

// The 0 is the line number of the program text; at(0) throws if no line comes back.
TokenList tokens(const std::string& expr) { return text_to_lines("0 " + expr).at(0).tokens; }

}  // namespace

TEST(InterpreterEvaluation, ReachesTheInterpreterState) {
    vontra::testing::TempDir dir;
    vontra::testing::RecordingFrontEnd front;
    // Set before callbacks() is called, which passes the map on to the interpreter.
    front.memory_map = std::make_shared<MemoryMap>(dir.file("ram.dat"));
    VontraInterpreter in(front.callbacks());
    in.local_clock = [] {
        LocalDateTime t;
        t.year = 2025, t.month = 3, t.day = 7, t.hour = 9, t.minute = 5, t.second = 3;
        return t;
    };
    front.memory_map->poke(300, 7);
    front.press_key("K");
    in.scalar_vars.set("A", 4.0);
    // The body mixes the parameter X with the variable A: FNA(2) is 2 * 4 = 8, and the 7 poked at
    // 300 makes 15.
    in.user_functions["FNA"] = {"X", tokens("X*A")};
    in.current_print_col = 5;
    in.current_print_row = 2;

    EXPECT_EQ(in._eval_expr_from_tokens(tokens("FNA(2) + PEEK(300)")), Value(15.0));
    // One key is waiting: the first KEY$ takes it, the second finds the buffer empty and adds
    // nothing.
    EXPECT_EQ(in._eval_expr_from_tokens(tokens("KEY$ + KEY$")), Value(std::string("K")));
    EXPECT_EQ(in._eval_expr_from_tokens(tokens("POS * YPOS")), Value(10LL));
    EXPECT_EQ(in._eval_expr_from_tokens(tokens("TIME$ + \" \" + DATE$")), Value(std::string("09 05 03 07 03 2025")));
    EXPECT_TRUE(in.eval_bool(tokens("TIC > -100 AND TIF > -100")));
    in._eval_expr_from_tokens(tokens("RND(1)"));
    EXPECT_TRUE(in.last_rnd_value.has_value());
    // 184 and 191 are 0xB8 and 0xBF, the ends of the power strobe range. The shutdown must pass
    // out of both evaluator entry points.
    EXPECT_THROW(in.eval_bool(tokens("INP(184) = 0")), BasicShutdown);
    EXPECT_THROW(in._eval_expr_from_tokens(tokens("Q + INP(191)")), BasicShutdown);

    VontraInterpreter bare;
    // Without callbacks a key read gives an empty string, but PEEK has no memory to read and
    // throws.
    EXPECT_EQ(bare._eval_expr_from_tokens(tokens("KEY$")), Value(std::string()));
    EXPECT_THROW(bare._eval_expr_from_tokens(tokens("PEEK(1)")), RuntimeError);
}
