// vontra-headless running programs that make sounds and ask for input: the
// sound requests appear on standard error with their parameters and are
// completed at once, INPUT reads the following input lines.
#include <gtest/gtest.h>

#include <string>

#include "headless_runner.h"

TEST(HeadlessStatements, SoundRequestsAreShownAndCompleted) {
    auto r = run_headless(
        "10 PITCH 80: CLICK 19\n20 BEEP\n30 SOUND 440, 880; 500; 12\n40 SOUND 220;;3\n50 CLICK 20\n"
        "60 PRINT \"DONE\"\nRUN\n",
        {"--unpaced"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Invalid parameters in CLICK: CLICK sound number must be between 0 and 19.\nDONE\n");
    EXPECT_EQ(r.err,
              "CLICK number=19 pitch=80\n"
              "BEEP\n"
              "SOUND frequencies=440.0,880.0 length=500.0 shape=9\n"
              "SOUND frequencies=220.0 length=500.0 shape=3\n"
              "RUN END: ended\n");
}

TEST(HeadlessStatements, ReadAndInputFillVariables) {
    auto r = run_headless(
        "10 DATA 5, -2.5, X\n20 READ A$, B, C$\n30 INPUT \"Name\"; N$, Q\n40 PRINT A$; B; C$; N$; Q\nRUN\nBob, 7\n",
        {"--unpaced"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, " 5-2.5XBob 7\n");
    EXPECT_EQ(r.err, "SPEAK_BLOCKING pitch=56 text=Name\nRUN END: ended\n");
}

TEST(HeadlessStatements, InputTakesNumbersByTheWindowsRule) {
    // A hexadecimal form is asked for again; digits
    // grouped by single underscores are a number.
    auto r = run_headless("10 INPUT A\n20 PRINT A\nRUN\n0x10\n1_000\n", {"--unpaced"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Please re-type\n 1000\n");
}
