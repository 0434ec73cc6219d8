// A private X server for each test process that shows windows. Tests run in
// parallel; on one shared server a window of one test takes the keyboard
// focus from another, and a key press one test synthesises lands in whatever
// window has the focus. With a server of its own (Xvfb, where installed) a
// test sees only its own windows; without Xvfb the inherited DISPLAY serves.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vontra::testing {

namespace detail {

// Starts Xvfb on a free display number, which it writes to a pipe once it
// accepts connections; the display's name (":N"), or "" when it did not come
// up within a generous bound. The server ends with this process: it is sent
// SIGTERM when the thread that started it (the test's main thread) is gone.
inline std::string start_private_xvfb() {
    // Found before the fork: the child calls only what is safe there.
    std::string server;
    const char* path = std::getenv("PATH");
    for (std::string_view dirs = path ? path : ""; server.empty() && !dirs.empty();) {
        const size_t colon = dirs.find(':');
        const std::string candidate = std::string(dirs.substr(0, colon)) + "/Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) server = candidate;
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    }
    if (server.empty()) return "";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "";
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        dup2(fds[1], 3);
        for (int fd = 4; fd < 1024; ++fd) close(fd);
        execl(server.c_str(), "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!complete) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the server ended: it could not start
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n') {
                complete = true;
                break;
            }
            number += buffer[i];
        }
    }
    close(fds[0]);
    if (!complete || number.empty()) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return "";
    }
    return ":" + number;
}

}  // namespace detail

// Whether a missing display is a failure: under CI (the variable CI set and
// not empty), where a run that quietly skipped every window would pass.
inline bool display_required() {
    const char* ci = std::getenv("CI");
    return ci && *ci;
}

// Points DISPLAY at this process's own X server, started on the first call.
// True when there is a display to use (the private one or, failing that,
// the inherited one). Call it before the toolkit opens the display.
inline bool use_private_display() {
    static const bool available = [] {
        const std::string display = detail::start_private_xvfb();
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        return std::getenv("DISPLAY") != nullptr;
    }();
    return available;
}

}  // namespace vontra::testing

// In a test or a fixture's SetUp, when `available` (a display to use) is
// false: skips the test, or fails it under CI (display_required).
#define VONTRA_REQUIRE_DISPLAY(available)                                                       \
    do {                                                                                        \
        if (!(available)) {                                                                     \
            if (::vontra::testing::display_required()) GTEST_FAIL() << "no X display under CI"; \
            GTEST_SKIP() << "no X display";                                                     \
        }                                                                                       \
    } while (0)
