// Starts the real program under the test's X server and looks at its window.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"
#include "support/test_display.h"
#include "support/wait.h"

extern char** environ;

namespace fs = std::filesystem;
using vontra::testing::TempDir;

namespace {

// The program, started with a private per-user folder and home.
class RunningProgram {
public:
    // `extra_env` adds variables ("NAME=value") to the program's environment.
    RunningProgram(const fs::path& executable, const TempDir& home, const fs::path& working_dir,
                   std::vector<std::string> args = {}, std::vector<std::string> extra_env = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("APPDATA=", 0) != 0 && entry.rfind("HOME=", 0) != 0) env.push_back(entry);
        }
        env.push_back("APPDATA=" + home.file("appdata"));
        env.push_back("HOME=" + home.path().string());
        env.insert(env.end(), extra_env.begin(), extra_env.end());
        args.insert(args.begin(), executable.string());

        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, home.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, home.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn has no working-folder action in this libc: start from
        // the wanted folder by changing ours around the call.
        const fs::path here = fs::current_path();
        fs::current_path(working_dir);
        const int rc = posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
        fs::current_path(here);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) pid_ = -1;
    }
    ~RunningProgram() {
        // Only a child not yet waited for: once reaped, its number may
        // belong to another process.
        if (alive()) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }
    bool alive() const {
        if (pid_ <= 0 || reaped_) return false;
        if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
        reaped_ = true;
        return false;
    }

private:
    pid_t pid_ = -1;
    mutable bool reaped_ = false;
};

std::optional<std::string> utf8_property(Display* d, Window w, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, XInternAtom(d, "UTF8_STRING", False), &type, &format,
                           &count, &after, &data) != Success || !data) {
        return std::nullopt;
    }
    std::string value(reinterpret_cast<char*>(data), count);
    XFree(data);
    return value;
}

std::optional<long> pid_property(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success || !data) {
        return std::nullopt;
    }
    long pid = count ? static_cast<long>(*reinterpret_cast<unsigned long*>(data)) : -1;
    XFree(data);
    return pid;
}

// The title of the program's mapped top-level window, once it has one
// (waits at most `limit`).
std::optional<std::string> wait_for_window_title(Display* d, const RunningProgram& program,
                                                 std::chrono::milliseconds limit) {
    const Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    std::optional<std::string> found;
    vontra::testing::wait_until(
        [&] {
            if (!program.alive()) return true;
            Window root_return, parent_return, *children = nullptr;
            unsigned int n = 0;
            if (XQueryTree(d, DefaultRootWindow(d), &root_return, &parent_return, &children, &n)) {
                for (unsigned int i = 0; i < n && !found; ++i) {
                    XWindowAttributes attrs;
                    if (!XGetWindowAttributes(d, children[i], &attrs) || attrs.map_state != IsViewable) continue;
                    if (pid_property(d, children[i]) != program.pid()) continue;
                    found = utf8_property(d, children[i], net_wm_name);
                }
                if (children) XFree(children);
            }
            return found.has_value();
        },
        limit, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    return found;
}

class ProgramWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's windows go to this test's own X server.
        if (vontra::testing::use_private_display()) display = XOpenDisplay(nullptr);
        VONTRA_REQUIRE_DISPLAY(display != nullptr);
        // Windows of other programs on the display may vanish while we look
        // at them; such a request just fails instead of ending the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }
    const fs::path executable = fs::path(VONTRA_PROGRAM_DIR) / "vontra";
    Display* display = nullptr;
};

}  // namespace

TEST_F(ProgramWindow, OpensTitledWithTheDisplayNameOfTheSavedLanguage) {
    struct Case {
        const char* settings;  // nullptr: no settings file
        const char* title;
    };
    const Case cases[] = {
        {nullptr, "Překladač Vontra Basicu"},
        {R"({"language": "en"})", "Vontra Basic Interpreter"},
        {R"({"language": "sk"})", "Prekladač Vontra Basicu"},
        {R"({"language": "es"})", "Traductor Vontra Basic"},
        {R"({"language": "de"})", "Vontra Basic Interpreter"},
        // An unusable file is reported in the spoken error box ("Error" in
        // Czech) before the window opens.
        {"not json", "Chyba"},
    };
    for (const auto& c : cases) {
        TempDir home;
        if (c.settings) {
            fs::create_directories(home.path() / "appdata" / "Kelbin" / "VontraBasicInterpreter");
            home.write("appdata/Kelbin/VontraBasicInterpreter/settings.json", c.settings);
        }
        RunningProgram program(executable, home, home.path());
        ASSERT_GT(program.pid(), 0);
        EXPECT_EQ(wait_for_window_title(display, program, std::chrono::seconds(20)), c.title)
            << (c.settings ? c.settings : "no settings") << "\nstderr: " << home.read("stderr");
        EXPECT_EQ(home.read("stdout"), "");
    }
}

TEST_F(ProgramWindow, StartedThroughALinkFromElsewhereItWorksInItsOwnFolder) {
    TempDir home;
    const fs::path link = home.path() / "vontra-link";
    fs::create_symlink(executable, link);
    RunningProgram program(link, home, fs::temp_directory_path(), {"--post-update-focus"});
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(wait_for_window_title(display, program, std::chrono::seconds(20)));
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(program.pid()) + "/cwd"),
              fs::canonical(VONTRA_PROGRAM_DIR));
}

// The words of the Speak calls in a recording speech engine's log.
std::vector<std::string> spoken_texts(const std::string& log) {
    std::vector<std::string> texts;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const auto call = nlohmann::json::parse(line, nullptr, false);
        if (call.is_object() && call.value("call", "") == "Speak" && call["spoken"].is_string()) {
            texts.push_back(call["spoken"].get<std::string>());
        }
    }
    return texts;
}

TEST_F(ProgramWindow, AMissingBrailleTableIsSpokenOnceTheWindowIsUp) {
    // A program folder of its own without braille_cs.json: the executable
    // itself (the program finds its folder through it), the rest linked.
    TempDir folder, home;
    for (const auto& entry : fs::directory_iterator(VONTRA_PROGRAM_DIR)) {
        const fs::path name = entry.path().filename();
        if (name == "braille_cs.json") continue;
        if (name == "vontra") {
            std::error_code ec;
            fs::create_hard_link(entry.path(), folder.path() / name, ec);
            if (ec) fs::copy_file(entry.path(), folder.path() / name);
        } else {
            fs::create_symlink(entry.path(), folder.path() / name);
        }
    }
    RunningProgram program(folder.path() / "vontra", home, home.path(), {},
                           {"VONTRA_SPEECH_LOG=" + home.file("said.jsonl"), "VONTRA_SPEECH_MS_PER_CHAR=1"});
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(wait_for_window_title(display, program, std::chrono::seconds(20))) << home.read("stderr");

    // The notice and its "Ready", and the welcome (Czech): whichever
    // comes last, a second notice would have come before it.
    const std::string notice = "CHYBA: Soubor tabulky Braillova písma se nepodařilo načíst nebo zpracovat: ";
    int notices = 0;
    vontra::testing::wait_until(
        [&] {
            bool ready = false, welcome = false;
            notices = 0;
            for (const auto& text : spoken_texts(home.read("said.jsonl"))) {
                notices += text.rfind(notice, 0) == 0;
                ready = ready || text == "Připraven";
                welcome = welcome || text.rfind("Překladač Vontra Basicu", 0) == 0;
            }
            return (notices && ready && welcome) || !program.alive();
        },
        std::chrono::seconds(20), [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    EXPECT_EQ(notices, 1) << home.read("said.jsonl");
    EXPECT_TRUE(program.alive());
}
