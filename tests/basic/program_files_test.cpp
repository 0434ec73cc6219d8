// SAVE, LOAD and DIR, and the check that keeps program names inside the
// programs folder.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/errors.h"
#include "basic/program_paths.h"
#include "tests/basic/statement_fixture.h"
#include "tests/support/temp_dir.h"

using namespace vontra;
using namespace vontra::testing;
namespace fs = std::filesystem;

namespace {

// A backslash separates components just as a slash does, empty and "." components drop out, and
// ".." takes back the component before it. A name is refused once ".." has nothing left to take
// back, so "a/../b" is accepted and "a/../../x" is not. "..b" is an ordinary name.
TEST(ProgramPath, NamesStayInsideTheFolder) {
    struct Case {
        const char* name;
        const char* path;  // inside /p, or "" when refused
        // Null when the name is accepted.
        const char* refusal;
    };
    const Case cases[] = {
        {"game.bas", "/p/game.bas", nullptr},
        {"my game", "/p/my game", nullptr},
        {"games/snake", "/p/games/snake", nullptr},
        {"games\\snake", "/p/games/snake", nullptr},
        {"./a//b/./c", "/p/a/b/c", nullptr},
        {"a/../b", "/p/b", nullptr},
        {"..b", "/p/..b", nullptr},
        {"/etc/passwd", "", "The name '/etc/passwd' is an absolute path. Program files stay inside the programs folder."},
        {"\\\\server\\x", "", "The name '\\\\server\\x' is an absolute path. Program files stay inside the programs folder."},
        {"../x", "", "The name '../x' leads out of the programs folder. Program files stay inside it."},
        {"a/../../x", "", "The name 'a/../../x' leads out of the programs folder. Program files stay inside it."},
        {"a\\..\\..\\x", "", "The name 'a\\..\\..\\x' leads out of the programs folder. Program files stay inside it."},
        {"", "", "The name '' does not name a file."},
        {"games/", "", "The name 'games/' does not name a file."},
        {"a/..", "", "The name 'a/..' does not name a file."},
        {".", "", "The name '.' does not name a file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramPathCheck checked = check_program_path("/p", c.name);
        // A refusal comes with an empty path, so a caller has nothing to open by mistake.
        EXPECT_EQ(checked.path.string(), c.path);
        // The null pointer is turned into an empty optional first, since a std::string must not be
        // built from null.
        EXPECT_EQ(checked.refusal, c.refusal ? std::optional<std::string>(c.refusal) : std::nullopt);
    }
    // The length is given because a string built from the bare literal would end at the zero byte
    // and test the name "a" instead.
    EXPECT_TRUE(check_program_path("/p", std::string("a\0b", 3)).refusal);
}

// Only the last component counts, so the dot in "a.b/game" is ignored, and of several dots the
// last one decides: "v1.2.txt" gives ".txt". A dot that starts the name makes no extension, a dot
// that ends it gives ".". The case of the letters is kept.
TEST(ProgramPath, ExtensionOfTheLastComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"game", ""}, {"game.bas", ".bas"}, {"game.", "."}, {".bas", ""}, {"a.b/game", ""},
        {"x\\list.TXT", ".TXT"}, {"v1.2.txt", ".txt"},
    };
    for (const auto& [name, extension] : cases) EXPECT_EQ(program_name_extension(name), extension) << name;
}

// A name without an extension is tried with .bas before .txt: "a" finds a.bas although a.txt is
// there too, and "b" falls through to b.txt. A name with an extension is looked up as it stands,
// so "b.bas" does not fall back to b.txt.
TEST(ProgramPath, FindsTheFileLoadMeans) {
    TempDir folder;
    for (const char* name : {"a.bas", "a.txt", "b.txt", "c"}) folder.write(name, "");
    fs::create_directories(folder.path() / "d.bas");
    fs::create_directories(folder.path() / "sub");
    folder.write("sub/e.TXT", "");
    const std::pair<const char*, const char*> cases[] = {
        {"a", "a.bas"}, {"b", "b.txt"}, {"b.txt", "b.txt"}, {"a.txt", "a.txt"}, {"sub\\e.TXT", "sub/e.TXT"},
        {"c", ""},  // no extension: only c.bas and c.txt would do
        {"d", ""},  // a folder is no program
        {"b.bas", ""},
    };
    for (const auto& [name, found] : cases) {
        const ProgramPathCheck checked = find_program_file(folder.path(), name);
        // A file that isn't found is not a refusal: both the refusal and the path stay empty.
        // Callers have to tell the two outcomes apart.
        EXPECT_FALSE(checked.refusal) << name;
        // An empty string in the table means that no file is expected, which is an empty path and
        // not the folder itself.
        EXPECT_EQ(checked.path, *found ? folder.path() / found : fs::path()) << name;
    }
    EXPECT_TRUE(find_program_file(folder.path(), "../a").refusal);
}

// What counts is where a link leads, not that it is a link. "link" and "ln.bas" point to another
// folder and are refused; "alias" and "short.bas" point back into the programs folder and are
// accepted.
TEST(ProgramPath, SymbolicLinksInsideTheFolderDoNotLeadOutOfIt) {
    TempDir folder, outside;
    outside.write("x.bas", "elsewhere");
    fs::create_directories(folder.path() / "sub");
    folder.write("sub/y.bas", "inside");
    fs::create_directory_symlink(outside.path(), folder.path() / "link");
    fs::create_symlink(outside.path() / "x.bas", folder.path() / "ln.bas");
    fs::create_directory_symlink(folder.path() / "sub", folder.path() / "alias");
    fs::create_symlink(folder.path() / "sub/y.bas", folder.path() / "short.bas");
    const std::string out_of_it = "leads out of the programs folder";
    struct Case {
        const char* name;
        // Added to the name before the links are looked at, so that "ln" with ".bas" is checked as
        // ln.bas, the file that would be written.
        const char* extension;
        bool refused;
    } checks[] = {
        {"link/x.bas", "", true}, {"link/new", ".bas", true}, {"link/deeper/new", "", true}, {"ln", ".bas", true},
        {"ln", "", false},  // ln itself is no link; SAVE's name is ln.bas
        {"alias/y", ".bas", false}, {"short.bas", "", false}, {"new/file", ".bas", false},
    };
    // The part of a name that doesn't exist yet is checked too: "link/deeper/new" is refused
    // because its existing start already lies outside, while "new/file" is accepted although there
    // is no folder "new".
    for (const Case& c : checks) {
        const ProgramPathCheck checked = check_program_path(folder.path(), c.name, c.extension);
        EXPECT_EQ(checked.refusal.has_value(), c.refused) << c.name << c.extension;
        if (c.refused) {
            EXPECT_NE(checked.refusal->find(out_of_it), std::string::npos) << *checked.refusal;
        }
    }
    // LOAD finds the extension by itself, so the link ln.bas is met through the plain name "ln".
    const std::pair<const char*, bool> loads[] = {{"ln", true}, {"link/x", true}, {"alias/y", false}, {"short", false}};
    for (const auto& [name, refused] : loads)
        EXPECT_EQ(find_program_file(folder.path(), name).refusal.has_value(), refused) << name;
    // The path comes back as it was spelled, through the link, and not as the resolved sub/y.bas.
    EXPECT_EQ(find_program_file(folder.path(), "alias/y").path, folder.path() / "alias/y.bas");
    // A programs folder that is itself a link is still the folder.
    fs::create_directory_symlink(folder.path(), outside.path() / "programs");
    // The folder's own link has to be resolved for the comparison as well; otherwise each file in
    // it would seem to lie outside.
    EXPECT_EQ(find_program_file(outside.path() / "programs", "sub/y").path, outside.path() / "programs/sub/y.bas");
}

// Gives every test an empty temporary folder as its programs folder, so that a listing of the
// folder shows all that the statements left there.
class ProgramFiles : public StatementFixture {
protected:
    // The body runs after the members are built, so the folder already exists when its path is
    // handed over.
    ProgramFiles() { interpreter->programs_folder = folder.path().string(); }

    // The message of the BasicRuntimeError the statement raises.
    std::string save_error(const std::string& statement) {
        try {
            execute(statement);
        } catch (const BasicRuntimeError& error) {
            return error.what();
        }
        // A statement that raises nothing yields this text, which equals none of the expected
        // messages, so the comparison in the test fails visibly.
        return "(no error)";
    }
    // Names of files and folders at any depth, relative to the programs folder. They are sorted
    // because a directory iterator gives them in no fixed order. Folders are listed too, so one
    // created by a failing SAVE would show up.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
            names.push_back(fs::relative(entry.path(), folder.path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir folder;
};

TEST_F(ProgramFiles, SaveWritesTheTokenisedProgramOrItsListing) {
    load("10 PRINT \"čau\"\n20 GOTO 10");
    // A name without an extension gets .bas, and .bas means the tokenised form.
    execute("SAVE \"GAME\"");
    const std::string saved = folder.read("GAME.bas");
    const Bytes expected = interpreter->serialize_program();
    EXPECT_EQ(saved, std::string(expected.begin(), expected.end()));
    // The saved bytes are also parsed again, so that equality with serialize_program alone doesn't
    // decide: both program lines must come back.
    EXPECT_EQ(parse_bas_bytes(expected).lines_list.size(), 2u);

    // The blanks around the name are dropped. The extension chooses the listing whatever its case,
    // and its capitals stay in the file's name.
    execute("SAVE \" list.TXT \"");
    EXPECT_EQ(folder.read("list.TXT"), "10 PRINT \"čau\"\n20 GOTO 10\n");

    // The message to the user names the file within the programs folder, while the program_saved
    // callback gets the full path.
    EXPECT_EQ(front_end.output_texts(), (std::vector<std::string>{"File 'GAME.bas' saved.", "File 'list.TXT' saved."}));
    EXPECT_EQ(front_end.texts("program_saved"),
              (std::vector<std::string>{folder.file("GAME.bas"), folder.file("list.TXT")}));
    EXPECT_EQ(files(), (std::vector<std::string>{"GAME.bas", "list.TXT"}));
}

TEST_F(ProgramFiles, NamesFromExpressionsVariablesAndSubFolders) {
    load("10 END");
    interpreter->scalar_vars.set("A$", std::string(" MY GAME "));
    execute("SAVE A$");
    // The number becomes the text "7.0", in which ".0" counts as an extension, so no .bas is
    // added.
    execute("SAVE 7");
    execute("SAVE \"games\\arcade/snake.\"");  // a name ending in a dot gets no extension
    // "x" is taken back by ".." before anything touches the disk: the file is back.bas and no
    // folder "x" is created.
    execute("SAVE \"x/../back\"");

    // A name of blanks takes as many characters of the string variable that
    // an assignment last made longer.
    interpreter->scalar_vars.set("B$", std::string("ABCDEF"));
    // Set directly here, in place of the assignment that would record the variable's name.
    internals(*interpreter).last_extended_string_var_name() = "B$";
    // Three blanks take the first three characters of "ABCDEF", which gives ABC.bas.
    execute("SAVE \"   \"");

    EXPECT_EQ(files(), (std::vector<std::string>{"7.0", "ABC.bas", "MY GAME.bas", "back.bas", "games", "games/arcade",
                                                 "games/arcade/snake."}));
    // Seven blanks ask for more than the six characters of B$, and the name then counts as missing
    // instead of being cut short.
    EXPECT_EQ(save_error("SAVE \"       \""), "Syntax error: Missing filename.") << "B$ is too short for seven";
}

TEST_F(ProgramFiles, SaveErrors) {
    load("10 END");
    // A plain file where a later case needs a folder, so that creating the folder fails.
    folder.write("taken", "a file");
    const std::string one_argument =
        "Syntax error: SAVE command expects exactly one argument (e.g., SAVE \"program\" or SAVE A$).";
    struct Case {
        const char* statement;
        std::string message;
    };
    // The message about invalid characters names only the last component, w?x.txt. That check
    // comes before folders are created: the listing at the end of the test has no "sub".
    const Case cases[] = {
        {"SAVE", one_argument},
        {"SAVE \"A\" 5", one_argument},
        {"SAVE \"\"", "Syntax error: Missing filename."},
        {"SAVE 1/0",
         "Syntax error: Filename must be in quotes (e.g., SAVE \"program\") or a string variable (e.g., SAVE A$)."},
        {"SAVE \"A:B\"", "Invalid characters in filename: A:B"},
        {"SAVE \"sub/w?x.txt\"", "Invalid characters in filename: w?x.txt"},
        {"SAVE \"/tmp/evil\"",
         "The name '/tmp/evil' is an absolute path. Program files stay inside the programs folder."},
        {"SAVE \"../evil\"", "The name '../evil' leads out of the programs folder. Program files stay inside it."},
        {"SAVE \"games/\"", "The name 'games/' does not name a file."},
    };
    for (const Case& c : cases) EXPECT_EQ(save_error(c.statement), c.message) << c.statement;

    const std::string folder_error = save_error("SAVE \"taken/inside\"");
    // Only the start of the message is compared, since the rest depends on the system's own error
    // text.
    EXPECT_EQ(folder_error.rfind("Failed to create target directory: ", 0), 0u) << folder_error;
    fs::create_directory(folder.path() / "place.bas");  // the file's place taken by a folder
    const std::string write_error = save_error("SAVE \"place\"");
    EXPECT_EQ(write_error.rfind("Cannot save file: ", 0), 0u) << write_error;

    // Just the two obstacles the test made itself: no failing SAVE left a file, a folder or a
    // temporary file behind.
    EXPECT_EQ(files(), (std::vector<std::string>{"place.bas", "taken"}));
    EXPECT_TRUE(front_end.outputs().empty());
    EXPECT_EQ(front_end.calls("program_saved"), 0);
}

TEST_F(ProgramFiles, EmptyProgramTakesTheEditorsProgram) {
    // With no program and no editor callback set, SAVE reports the empty program.
    EXPECT_EQ(save_error("SAVE \"p\""), "Program is empty or contains no numbered lines.");
    // An exception from the editor's callback becomes a BASIC error that keeps its text, so it
    // doesn't escape to the caller as a foreign type.
    front_end.on_sync_program_from_editor = [] { throw std::runtime_error("editor gone"); };
    EXPECT_EQ(save_error("SAVE \"p\""), "Failed to synchronize program from editor: editor gone");
    // The callback loads the program into the interpreter while SAVE is running, and SAVE then has
    // to go on with the new lines and not with the empty state it found at first.
    front_end.on_sync_program_from_editor = [this] { load("1 PRINT 1"); };
    execute("SAVE \"p.txt\"");
    EXPECT_EQ(folder.read("p.txt"), "1 PRINT 1\n");
}

TEST_F(ProgramFiles, AFailedWriteLeavesTheOldFile) {
    folder.write("GAME.bas", "old");
    // The 200 characters make the program longer than the 100 bytes allowed below.
    load("10 PRINT \"" + std::string(200, 'x') + "\"");
    // Files may grow to 100 bytes only: the write of the new content fails
    // (the limit binds root as well).
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit limit = old_limit;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be put back
    // without special rights.
    limit.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string error = save_error("SAVE \"GAME\"");
    // The limit holds for the whole process, so it is lifted before the checks below read files or
    // write test output.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(error.rfind("Cannot save file: ", 0), 0u) << error;
    EXPECT_EQ(folder.read("GAME.bas"), "old");
    EXPECT_EQ(files(), std::vector<std::string>{"GAME.bas"}) << "no temporary file stays";
    EXPECT_EQ(front_end.calls("program_saved"), 0);
}

TEST_F(ProgramFiles, SaveNeitherReplacesAReadOnlyFileNorWritesThroughALinkOutOfTheFolder) {
    TempDir outside;
    fs::create_directory_symlink(outside.path(), folder.path() / "link");
    outside.write("x.bas", "elsewhere");
    fs::create_symlink(outside.path() / "x.bas", folder.path() / "ln.bas");
    folder.write("mine.bas", "protected");
    // Replacing a file by a rename needs write permission on its folder only, so the read-only
    // mode of the file itself has to be respected separately for the error below to appear.
    fs::permissions(folder.path() / "mine.bas", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    load("10 PRINT 1");

    EXPECT_EQ(save_error("SAVE \"mine\""), "Cannot save file: " + folder.file("mine.bas") + ": Permission denied");
    // The three names cover a file behind a linked folder, a new folder behind it, and a link to a
    // single file. The refusal quotes the name as typed, without the added .bas.
    for (const char* name : {"link/x", "link/sub/y", "ln"})
        EXPECT_EQ(save_error(std::string("SAVE \"") + name + "\""),
                  std::string("The name '") + name +
                      "' leads out of the programs folder. Program files stay inside it.");
    EXPECT_EQ(folder.read("mine.bas"), "protected");
    EXPECT_EQ(outside.read("x.bas"), "elsewhere");
    // The one entry is x.bas, so "link/sub/y" did not create the folder "sub" there either.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), {}), 1) << "nothing was written outside";
    EXPECT_EQ(front_end.calls("program_saved"), 0);
}

TEST_F(ProgramFiles, ContentErrorsPassOutAndWriteNothing) {
    // A line number takes two bytes in the tokenised form, so 70000 doesn't fit and loading
    // throws.
    EXPECT_THROW(interpreter->load_program({VontraBasicLine(70000, text_to_lines("1 END")[0].tokens)}), OverflowError);
    // The line was installed although loading threw, so SAVE meets the same number again. The
    // error comes out with its own type, and it comes before any file is created.
    EXPECT_THROW(execute("SAVE \"big\""), OverflowError);
    EXPECT_TRUE(files().empty());
}

TEST_F(ProgramFiles, LoadAndDirHandTheRequestToTheFrontEnd) {
    // LOAD ?, LOAD "?" and DIR all end in the same request for the file dialog, which makes the
    // three calls counted below.
    execute("LOAD ?");
    execute("LOAD \"?\"");
    execute("DIR");
    execute("LOAD \"game\"");
    execute("LOAD \" my game \"");
    execute("LOAD \"games/snake.txt\"");
    EXPECT_EQ(front_end.calls("open_file_dialog"), 3);
    // The name goes to the front end as typed: the blanks around " my game " stay and no extension
    // is added, unlike the name in SAVE.
    EXPECT_EQ(front_end.texts("load_file"), (std::vector<std::string>{"game", " my game ", "games/snake.txt"}));

    const std::string quotes = "Syntax error: Filename must be in quotes (e.g., LOAD \"game\") or use LOAD ?.";
    struct Case {
        const char* statement;
        std::string message;
    };
    const Case cases[] = {
        {"LOAD", "Syntax error: LOAD requires an argument."},
        {"LOAD \"a\" \"b\"",
         "Syntax error: LOAD command expects exactly one argument (e.g., LOAD \"game\" or LOAD ?)."},
        {"LOAD GAME", quotes},
        {"LOAD 5", quotes},
        {"LOAD \"\"", "Syntax error: Missing filename."},
        {"LOAD \"/etc/passwd\"",
         "The name '/etc/passwd' is an absolute path. Program files stay inside the programs folder."},
        {"LOAD \"../x\"", "The name '../x' leads out of the programs folder. Program files stay inside it."},
        {"DIR 1", "Syntax error: DIR command expects no arguments."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(value_error_of(c.statement), c.message);
    }
    // Still the three calls from before the error cases: a name that is refused is never handed to
    // the front end.
    EXPECT_EQ(front_end.calls("load_file"), 3);
}

TEST_F(ProgramFiles, LoadAndDirWithoutTheFrontEndsServices) {
    // An interpreter with no callbacks set at all. The statements have to report the missing
    // service instead of calling an empty function.
    make_interpreter({});
    const std::pair<const char*, const char*> cases[] = {
        {"LOAD ?", "The LOAD ? function is not supported in this mode."},
        {"LOAD \"game\"", "The LOAD \"filename\" function is not supported in this mode."},
        {"DIR", "The DIR function is not supported in this mode."},
    };
    for (const auto& [statement, message] : cases) {
        try {
            execute(statement);
            // Reached only when the statement raised nothing, which is a failure too.
            ADD_FAILURE() << statement;
        } catch (const RuntimeError& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

}  // namespace

namespace {

TEST_F(ProgramFiles, TypedCommandsAndStatementsOfARun) {
    interpreter->run_pacer.enabled = false;
    // Text that starts with a number is stored as a program line; text without one is carried out
    // at once.
    interpreter->run_command("5 N$ = \"run\" + \"ning\"");
    interpreter->run_command("10 PRINT 1");
    interpreter->run_command("20 SAVE N$: LIST");
    // An error in a typed command is shown as output and not thrown, so the commands after it
    // still run. It is therefore the first text in the list below, ahead of everything the run
    // prints.
    interpreter->run_command("SAVE \"../x\"");
    interpreter->run_command("RENUM 100");
    // The loop is entered with the flag already set, as at the start of any run.
    interpreter->is_running = true;
    interpreter->_run_execution_loop();
    EXPECT_EQ(front_end.output_texts(),
              (std::vector<std::string>{
                  "ERROR: The name '../x' leads out of the programs folder. Program files stay inside it.", " 1",
                  "File 'running.bas' saved.", "100 N$ = \"run\" + \"ning\"", "110 PRINT 1", "120 SAVE N$:LIST"}));
    EXPECT_EQ(files(), std::vector<std::string>{"running.bas"});
}

}  // namespace
