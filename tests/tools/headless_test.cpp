// Runs vontra-headless as a separate process and checks its two streams.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "headless_runner.h"
#include "tests/support/temp_dir.h"

// Feeds whole typed sessions to the interpreter and compares what comes back: program output on
// one stream, run endings and device requests on the other. Each call is a new process, so a
// program or variable never carries over from one call to the next; only files do. The tests of
// the memory file and the programs folder therefore read those files after the process has ended.
TEST(Headless, EmptyInputEndsWithStatusZero) {
    auto r = run_headless("");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// Status 2 marks a bad command line; a BASIC program that fails still ends the process with 0, as
// the cases below show.
TEST(Headless, RejectsUnknownOption) {
    auto r = run_headless("", {"--bogus"});
    EXPECT_EQ(r.status, 2);
}

// Nothing is run here, so 1E999 is only stored and even the blank line must bring no message.
TEST(Headless, StoresTypedLinesSilently) {
    auto r = run_headless("10 PRINT \"HELLO\"\n20 GOTO 10\n10\n   \n30 A = 1E999\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(Headless, RunsTypedProgramsAndCommandsToTheirEnd) {
    // A failing direct command writes no RUN END, while a failing RUN ends as "error" and leaves
    // CONT nothing to continue. STOP ends as "interrupted", and CONT goes on behind it. In the ON
    // I GOSUB case, I=1 prints the A line and I=2 prints B; I=3 has no third target, so the loop
    // falls through to 1/0 and the handler at 90.
    struct Case {
        const char* input;
        const char* out;
        const char* err;
    } cases[] = {
        {"10 PRINT \"HELLO\"\nRUN\n", "HELLO\n", "RUN END: ended\n"},
        {"10 FOR I=1 TO 3:PRINT I;:NEXT I\n20 PRINT\nRUN\nRUN\n", " 1 2 3\n 1 2 3\n",
         "RUN END: ended\nRUN END: ended\n"},
        {"PRINT 2+3\nPRINT 1/0\nX\n", " 5\nERROR: Division by zero.\nERROR: Unknown command or syntax error: 'X'\n", ""},
        {"10 PRINT 1/0\nRUN\nCONT\n", "ERROR on line 10: Division by zero.\nCan't continue.\n", "RUN END: error\n"},
        {"10 PRINT 1:STOP:PRINT 2\nRUN\nCONT\n", " 1\n 2\n", "RUN END: interrupted\nRUN END: ended\n"},
        {"10 PRINT 1\n20 PRINT 2\nGOTO 20\nRUN 30\nRUN\n", " 2\nERROR: Line 30 does not exist.\n 1\n 2\n",
         "RUN END: ended\nRUN END: error\nRUN END: ended\n"},
        {"RUN\n", "Program is empty.\n", ""},
        {"10 ON ERROR GOTO 90\n20 FOR I=1 TO 3:ON I GOSUB 100,200:NEXT I\n30 PRINT 1/0\n90 PRINT \"CAUGHT\":END\n"
         "100 FOR J=1 TO 2:PRINT \"A\";J;:NEXT J:PRINT:RETURN\n200 IF I=2 THEN PRINT \"B\" ELSE PRINT \"C\"\n"
         "210 RETURN\nRUN\n",
         "A 1A 2\nB\nCAUGHT\n", "RUN END: ended\n"},
        {"10 LPRINT \"A\";1\nRUN\n", "", "LPRINT: A 1\nRUN END: ended\n"},
        // The farewell is spoken, then the program closes: nothing after it runs.
        {"10 PRINT 1:SYSTEM\nRUN\nPRINT 2\n", " 1\n", "SPEAK_BLOCKING pitch=56 text=Ahoj\nRUN END: ended\n"},
        {"PRINT INP(184)\nPRINT 2\n", "", ""},
        // The in-band sound sequences are not shown, as in the console.
        {"PRINT \"A!%X9B\"\nPRINT \"!%T440/10\";\nPRINT \"C!%Q\"\n", "AB\nC\n", ""},
        // A message never continues a line that PRINT left open.
        {"10 PRINT \"A\";\n20 PRINT 1/0\nRUN\nPRINT \"B\";\nCONT\nPRINT \"C\";\n70000 PRINT 1\n",
         "A\nERROR on line 20: Division by zero.\nB\nCan't continue.\nC\n"
         "Error: Line number 70000 is outside the range 0-65535.\n",
         "RUN END: error\n"},
    };
    for (const auto& c : cases) {
        // The input labels a failed check, since all cases share these lines.
        auto r = run_headless(c.input, {"--unpaced"});
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(r.out, c.out) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
    }
}

TEST(Headless, PacesRunsUnlessTold) {
    // The test fails at I=2000, so two lines run 2,000 times each.
    const std::string loop = "10 I=I+1\n20 IF I<2000 THEN 10\nRUN\n";  // 4,000 steps: at least 0.1 s paced
    const auto begin = std::chrono::steady_clock::now();
    auto paced = run_headless(loop);
    const auto paced_time = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(paced.err, "RUN END: ended\n");
    // Only a lower bound is checked, so a slow machine cannot fail the test.
    EXPECT_GE(paced_time, std::chrono::milliseconds(99));
}

TEST(Headless, KeepsTheMemoryInTheRamFile) {
    char dir_template[] = "/tmp/vontra-ram-XXXXXX";
    const std::string ram = std::string(mkdtemp(dir_template)) + "/ram.dat";
    auto r = run_headless("10 END\n", {"--ram", ram});
    EXPECT_EQ(r.status, 0);
    // The program image starts at 257: the next-record address 263 = 0x0107.
    EXPECT_NE(read_whole_file(ram).find("\"257\": 7"), std::string::npos) << read_whole_file(ram);
    std::remove(ram.c_str());
    // rmdir removes only an empty folder, so the file has to go first.
    rmdir(ram.substr(0, ram.rfind('/')).c_str());
}

TEST(Headless, AnUnusableRamFileIsReportedAndKeptAside) {
    vontra::testing::TempDir dir;
    // Cell 1 is valid and cell 2 exceeds 255. The "1" in the message is thus the number of
    // rejected entries, not an address.
    dir.write("ram.dat", R"({"1": 2, "2": 300})");
    auto r = run_headless("PRINT PEEK(1)\n", {"--ram", dir.file("ram.dat")});
    EXPECT_EQ(r.out,
              "Some entries of the memory file cannot be kept (an address outside 0-44800 or a value that is not a "
              "whole number 0-255): 1. The file was kept as " +
                  dir.file("ram.dat.bad") + "\n 2\n");
    EXPECT_EQ(dir.read("ram.dat.bad"), R"({"1": 2, "2": 300})");
    EXPECT_EQ(dir.read("ram.dat"), R"({"1": 2})") << "the cells that were kept are saved again";
}

TEST(Headless, SavesAndLoadsProgramsInItsProgramsFolder) {
    vontra::testing::TempDir folder;
    // The explicit length keeps the final zero byte, which a plain C string would lose. The first
    // byte is the one a saved .bas file starts with, so this looks like a program cut short.
    folder.write("broken.bas", std::string("\xC2\x05\x00", 3));
    // The bare 10 deletes that line after saving, so the greeting RUN prints can only come from
    // the loaded file. Names without an extension work both ways: GAME is saved as GAME.bas, and
    // sub/prog finds prog.txt.
    auto r = run_headless(
        "10 PRINT \"čau\"\n20 GOTO 40\n40 END\nSAVE \"GAME\"\nSAVE \"sub/prog.txt\"\n"
        "10\nLOAD \"GAME\"\nRUN\nLOAD \"sub/prog\"\nLIST\n"
        "LOAD \"nothing\"\nLOAD \"../GAME\"\nSAVE \"/tmp/GAME\"\nLOAD \"broken\"\n",
        {"--unpaced", "--programs-folder", folder.path().string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "File 'GAME.bas' saved.\n"
              "File 'prog.txt' saved.\n"
              "File 'GAME.bas' loaded successfully.\n"
              "čau\n"
              "Text file 'prog.txt' loaded into the editor.\n"
              "10 PRINT \"čau\"\n20 GOTO 40\n40 END\n"
              "ERROR: File 'nothing' not found.\n"
              "ERROR: The name '../GAME' leads out of the programs folder. Program files stay inside it.\n"
              "ERROR: The name '/tmp/GAME' is an absolute path. Program files stay inside the programs folder.\n"
              "File 'broken.bas' loaded with 1 error(s):\n"
              " - Warning: Unexpected end of file or corrupted data.\n");
    // A .txt name saves the listing as text, in a subfolder that did not exist before.
    EXPECT_EQ(folder.read("sub/prog.txt"), "10 PRINT \"čau\"\n20 GOTO 40\n40 END\n");
    EXPECT_EQ(folder.read("GAME.bas").substr(0, 1), "\xC2");
}
