/*
 * Runs the atomic write, the size-limited read and the setting aside of files against a real file
 * system, since modes, locks and signals are what is being tested. Each test works in a temporary
 * folder of its own, so whole folder listings can be compared to show that nothing was left behind
 * or wrongly removed. Tests whose result depends on the kernel refusing access are skipped for
 * root, which such checks do not stop.
 */
#include "core/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vontra::OwnedFileContent;
using vontra::read_owned_file;
using vontra::write_file_atomically;
using vontra::testing::TempDir;
using Status = OwnedFileContent::Status;

// The mask drops the file type bits and keeps the permission, set-id and sticky bits. If stat
// fails, the test is marked failed and 0 comes back from the zeroed struct.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// The listing does not go into subfolders and leaves out "." and "..", but it includes hidden
// names, so a forgotten temporary file shows up.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The umask for the life of a test's scope.
class ScopedUmask {
public:
    // umask sets the new mask and returns the old one in a single call. The mask belongs to the
    // whole process, so the destructor must put it back or later tests would create files with the
    // wrong mode.
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }

private:
    mode_t old_;
};

// A new file gets 0666 without the umask bits, so 027 gives 0640. A replaced file ignores the
// umask: 0664 stays 0664 even under 077.
TEST(AtomicFile, ANewFileGetsTheUmaskAndAReplacedOneKeepsItsMode) {
    struct Case {
        mode_t umask;
        std::optional<mode_t> old_mode;  // none: the file is new
        mode_t expected;
    } cases[] = {
        {022, std::nullopt, 0644}, {027, std::nullopt, 0640}, {077, std::nullopt, 0600},
        {002, std::nullopt, 0664}, {077, 0664, 0664},         {022, 0600, 0600},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("x.bas");
        if (c.old_mode) {
            dir.write("x.bas", "old");
            // chmod is not affected by the umask, so the old file has exactly the mode of the
            // case.
            chmod(path.c_str(), *c.old_mode);
        }
        {
            // The inner scope limits the mask to the write alone.
            ScopedUmask mask(c.umask);
            write_file_atomically(path, "new");
        }
        EXPECT_EQ(dir.read("x.bas"), "new");
        EXPECT_EQ(mode_of(path), c.expected) << std::oct << "umask " << c.umask;
    }
}

// A rename needs write permission on the folder, not on the file it replaces, so the kernel alone
// would let this through. The refusal has to come from a check of the file's own mode.
TEST(AtomicFile, AWriteProtectedFileIsRefusedAndKept) {
    TempDir dir;
    const std::string path = dir.file("x.bas");
    dir.write("x.bas", "mine");
    chmod(path.c_str(), 0444);
    try {
        write_file_atomically(path, "other");
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const std::system_error& error) {
        // The comparison goes through the portable error condition, so the system's EACCES matches
        // it.
        EXPECT_EQ(error.code(), std::errc::permission_denied);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
    EXPECT_EQ(dir.read("x.bas"), "mine");
    EXPECT_EQ(mode_of(path), 0444u);
    EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"x.bas"}) << "no temporary file left";
}

TEST(AtomicFile, AFileTheUserMayNotWriteIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file; the owner's write bit alone is checked as root";
    TempDir dir;
    const std::string path = dir.file("x.bas");
    dir.write("x.bas", "mine");
    // For the owner the kernel looks only at the owner's bits, so the wider rights of the others
    // do not help.
    chmod(path.c_str(), 0466);  // its group and others may write it, not its owner
    EXPECT_THROW(write_file_atomically(path, "other"), std::system_error);
    EXPECT_EQ(dir.read("x.bas"), "mine");
}

TEST(AtomicFile, AWriteKilledBeforeItsRenameLeavesATemporaryFileThatTheNextWriteRemoves) {
    TempDir dir;
    const std::string path = dir.file("x.bas");
    dir.write("x.bas", "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed by SIGXFSZ in the middle of writing the temporary file.
        rlimit limit{1000, 1000};
        // The limit is set in the child only. A write of 100000 bytes runs into it after 1000, and
        // the default action of the signal ends the process before any rename.
        setrlimit(RLIMIT_FSIZE, &limit);
        write_file_atomically(path, std::string(100000, 'x'));
        // Reached only if the write returned. It leaves without running the test program's exit
        // handlers, and the normal exit then fails the parent's signal check.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(dir.read("x.bas"), "old");
    const std::set<std::string> left = names_in(dir.path());
    ASSERT_EQ(left.size(), 2u);
    // The set is sorted, so this expects the temporary name to come before "x.bas"; the prefix
    // check below confirms it.
    const std::string temp = *left.begin();
    EXPECT_TRUE(temp.starts_with(vontra::atomic_write_temp_prefix("x.bas"))) << temp;

    // Files that only look alike, and a temporary file whose write still
    // goes on (it holds the lock), stay.
    const std::string prefix = vontra::atomic_write_temp_prefix("x.bas");
    // These have no prefix, seven or five characters after it instead of six, or another file's
    // prefix. "Busy01" has the right form, and only its lock keeps it.
    const std::set<std::string> others = {"x.bas.AbC123", prefix + "AbC1234", prefix + "AbC12",
                                          vontra::atomic_write_temp_prefix("y.bas") + "AbC123", prefix + "Busy01"};
    for (const std::string& name : others) dir.write(name, "keep");
    const int busy = open(dir.file(prefix + "Busy01").c_str(), O_RDONLY);
    // A flock lock belongs to the opened file, not the process, so it also holds against another
    // open in this same process.
    ASSERT_EQ(flock(busy, LOCK_EX), 0);

    write_file_atomically(path, "new");
    // Closing releases the lock, so it must wait until the write has done its cleaning up.
    close(busy);
    EXPECT_EQ(dir.read("x.bas"), "new");
    std::set<std::string> expected = others;
    expected.insert("x.bas");
    EXPECT_EQ(names_in(dir.path()), expected);
}

TEST(AtomicFile, ReadingTakesOnlyRegularFilesWithinTheLimit) {
    TempDir dir;
    dir.write("small", "12345");
    dir.write("large", std::string(101, 'x'));
    dir.write("empty", "");
    fs::create_directory(dir.file("folder"));
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that did not
    // guard against that would hang here.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        Status status;
        const char* content;
    } cases[] = {
        {"small", Status::READ, "12345"},    {"empty", Status::READ, ""},      {"large", Status::TOO_LARGE, ""},
        {"folder", Status::NOT_A_FILE, ""},  {"fifo", Status::NOT_A_FILE, ""}, {"absent", Status::MISSING, ""},
        {"small/below", Status::FAILED, ""},
    };
    for (const Case& c : cases) {
        const OwnedFileContent read = read_owned_file(dir.file(c.name), 100);
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(read.content, c.content) << c.name;
    }
    // The limit is inclusive: 101 bytes are too many for 100 but are read with 101.
    EXPECT_EQ(read_owned_file(dir.file("large"), 101).status, Status::READ);
    // A path below a regular file is an error with a reason, not a missing file.
    EXPECT_EQ(read_owned_file(dir.file("small/below"), 100).error, std::errc::not_a_directory);
}

TEST(AtomicFile, AnUnreadableFileIsAFailureWithItsReason) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file without read permission";
    TempDir dir;
    dir.write("secret", "x");
    chmod(dir.file("secret").c_str(), 0200);
    const OwnedFileContent read = read_owned_file(dir.file("secret"), 100);
    EXPECT_EQ(read.status, Status::FAILED);
    EXPECT_EQ(read.error, std::errc::permission_denied);
}

TEST(AtomicFile, KeptAsideCopiesNeverReplaceOneAnother) {
    TempDir dir;
    const std::string path = dir.file("ram.dat");
    for (const char* content : {"first", "second", "third"}) {
        dir.write("ram.dat", content);
        // The file is moved, not copied, so the name is free for the next round.
        EXPECT_TRUE(vontra::keep_file_aside(path));
    }
    fs::create_directory(path);
    // The first copy gets ".bad" and later ones count from 2, so the fourth ends in ".bad.4".
    EXPECT_EQ(vontra::keep_file_aside(path), path + ".bad.4") << "a folder is kept aside too";
    EXPECT_EQ(dir.read("ram.dat.bad"), "first");
    EXPECT_EQ(dir.read("ram.dat.bad.2"), "second");
    EXPECT_EQ(dir.read("ram.dat.bad.3"), "third");
    EXPECT_TRUE(fs::is_directory(path + ".bad.4"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(vontra::keep_file_aside(path), std::nullopt) << "nothing to keep";
}

}  // namespace
