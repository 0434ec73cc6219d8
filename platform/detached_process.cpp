#include "platform/detached_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace vontra {

int spawn_child(const std::vector<std::string>& argv, const std::vector<std::pair<int, int>>& handed,
                bool own_session, pid_t& pid) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, static_cast<short>((own_session ? POSIX_SPAWN_SETSID : 0) |
                                                       POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    // Each handed descriptor is copied above every target first, so that
    // no step of the start replaces one that a later step hands on.
    std::vector<int> copies;
    int rc = 0;
    int first_closed = 3;
    for (const auto& [ours, theirs] : handed) {
        const int copy = ::fcntl(ours, F_DUPFD_CLOEXEC, 10);
        if (copy < 0) {
            rc = errno;
            break;
        }
        copies.push_back(copy);
        posix_spawn_file_actions_adddup2(&actions, copy, theirs);
        first_closed = std::max(first_closed, theirs + 1);
    }
    // Ours are close-on-exec already; this also covers those of the
    // libraries that are not.
    posix_spawn_file_actions_addclosefrom_np(&actions, first_closed);

    if (rc == 0) rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    for (const int copy : copies) ::close(copy);
    return rc;
}

bool start_detached(const std::vector<std::string>& argv, std::string& error) {
    if (argv.empty() || argv[0].empty()) {
        error = std::strerror(EINVAL);
        return false;
    }
    pid_t pid = -1;
    const int rc = spawn_child(argv, {}, true, pid);
    if (rc != 0) {
        error = std::strerror(rc);
        return false;
    }
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::exception&) {
        // Without the thread the child is collected at our exit.
    }
    return true;
}

}  // namespace vontra
