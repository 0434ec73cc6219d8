// A print server of the test's own: cupsd with its configuration, spool and
// logs in a temporary folder, listening only on a Unix socket there, with
// file queues (FileDevice Yes) and the documents of finished jobs kept
// (PreserveJobFiles Yes) so that a test can read what was printed. Jobs run
// as the lp user. CUPS_SERVER points at the socket while it lives.
//
// The queues have no driver: the server takes every document as it is and
// keeps it in its spool; the queues' files stay empty.
#pragma once

#include <cups/cups.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vontra::testing {

class PrivateCupsd {
public:
    struct Job {
        int id = 0;
        std::string printer;
        std::string title;
        std::string document;  // as the server keeps it
    };

    // Starts the server with one file queue per name; `default_queue` (one
    // of them, or empty) is the server's default.
    PrivateCupsd(const std::vector<std::string>& queues, const std::string& default_queue) {
        const char* previous = std::getenv("CUPS_SERVER");
        if (previous) previous_server_ = previous;
        const std::string cupsd = find_cupsd();
        if (cupsd.empty()) {
            why_not_ = "cupsd is not installed (package cups-daemon)";
            return;
        }
        if (geteuid() != 0) {
            why_not_ = "cupsd runs its jobs as the lp user, which needs root";
            return;
        }
        write_configuration(queues, default_queue);
        start(cupsd);
    }
    ~PrivateCupsd() {
        stop();
        if (previous_server_) {
            setenv("CUPS_SERVER", previous_server_->c_str(), 1);
        } else {
            unsetenv("CUPS_SERVER");
        }
        cupsSetServer(nullptr);
    }
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    bool running() const { return pid_ > 0; }
    // Why the server is not running (for the skip message).
    const std::string& why_not() const { return why_not_; }
    std::string socket() const { return dir_.file("cups.sock"); }

    // Ends the server (SIGTERM) and waits for it; CUPS_SERVER still points
    // at its socket, where nothing answers now.
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Every job the server has seen, oldest first, with its document.
    std::vector<Job> jobs() const {
        std::vector<Job> result;
        http_t* http = httpConnect2(socket().c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
        if (!http) return result;
        cups_job_t* list = nullptr;
        const int count = cupsGetJobs2(http, &list, nullptr, 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "d%05d-001", list[i].id);
            result.push_back({list[i].id, list[i].dest ? list[i].dest : "", list[i].title ? list[i].title : "",
                              read_whole_file(dir_.path() / "spool" / name)});
        }
        cupsFreeJobs(count, list);
        httpClose(http);
        return result;
    }

private:
    static std::string find_cupsd() {
        for (const char* path : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
            if (access(path, X_OK) == 0) return path;
        return "";
    }

    void write_configuration(const std::vector<std::string>& queues, const std::string& default_queue) {
        namespace fs = std::filesystem;
        const fs::path root = dir_.path();
        for (const char* sub : {"conf", "spool", "cache", "state", "log", "out"}) fs::create_directory(root / sub);
        // The jobs (as lp) write to out/ and go through the folder.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(root / "out", fs::perms::all);
        dir_.write("conf/cupsd.conf", "Listen " + socket() +
                                          "\nPreserveJobFiles Yes\nBrowsing No\nLogLevel info\n"
                                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        const std::string r = root.string();
        dir_.write("conf/cups-files.conf", "FileDevice Yes\nUser lp\nGroup lp\nRequestRoot " + r + "/spool\nCacheDir " +
                                               r + "/cache\nStateDir " + r + "/state\nErrorLog " + r +
                                               "/log/error_log\nAccessLog " + r + "/log/access_log\nPageLog " + r +
                                               "/log/page_log\nPrintcap " + r + "/printcap\n");
        std::string printers;
        for (const auto& queue : queues) {
            const char* tag = queue == default_queue ? "DefaultPrinter" : "Printer";
            printers += std::string("<") + tag + " " + queue + ">\nDeviceURI file://" + r + "/out/" + queue +
                        "\nState Idle\nAccepting Yes\n</" + tag + ">\n";
        }
        dir_.write("conf/printers.conf", printers);
    }

    void start(const std::string& cupsd) {
        const std::string conf = dir_.file("conf/cupsd.conf");
        const std::string files = dir_.file("conf/cups-files.conf");
        const std::string log = dir_.file("log/cupsd.out");
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            why_not_ = "fork failed";
            return;
        }
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "w", stderr)) _exit(126);
            execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        pid_ = pid;
        setenv("CUPS_SERVER", socket().c_str(), 1);
        cupsSetServer(nullptr);  // this thread reads CUPS_SERVER afresh
        // Up when it answers on its socket; a server that ended could not start.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                why_not_ =
                    "cupsd ended at start: " + read_whole_file(log) + read_whole_file(dir_.file("log/error_log"));
                return;
            }
            if (http_t* http =
                    httpConnect2(socket().c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 200, nullptr)) {
                httpClose(http);
                return;
            }
            usleep(20 * 1000);
        }
        stop();
        why_not_ = "cupsd did not answer on its socket";
    }

    TempDir dir_;
    pid_t pid_ = -1;
    std::string why_not_;
    std::optional<std::string> previous_server_;
};

}  // namespace vontra::testing
