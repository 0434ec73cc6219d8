// What the window costs a user's machine while it waits: the program
// started as a user starts it after the first time (on an X server of its
// own, SDL's dummy audio driver, a per-user folder holding only the chosen
// language), with its resident memory 3 s after the start, how long the
// spoken greeting took, and then, idle, its wake-ups (voluntary context
// switches of every thread) and CPU time over ten seconds. With the recording speech engine (the greeting's time
// is read from its log) and with the real espeak-ng voice.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_display.h"

namespace {

namespace fs = std::filesystem;

// One field ("VmRSS:") of /proc/<pid>/status, in kB.
long status_kb(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return 0;
}

// Every thread's voluntary context switches and CPU time (ns), summed.
struct Usage {
    double wakeups = 0;
    double cpu_ns = 0;
};
Usage usage_of(pid_t pid) {
    Usage u;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) u.wakeups += std::stod(line.substr(24));
        std::ifstream sched(task.path() / "schedstat");
        double ns = 0;
        if (sched >> ns) u.cpu_ns += ns;
    }
    return u;
}

// The time of the first spoken text in the recording engine's log.
double first_speech_seconds(const fs::path& log) {
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("\"call\":\"Speak\"") == std::string::npos && line.find("\"call\": \"Speak\"") == std::string::npos)
            continue;
        const size_t t = line.find("\"t\":");
        if (t != std::string::npos) return std::stod(line.substr(t + 4));
    }
    return 0;
}

void run_window(benchmark::State& state, bool recording) {
    const std::string display = vontra::testing::detail::start_private_xvfb();
    if (display.empty()) return state.SkipWithError("no Xvfb");
    const fs::path program_dir = VONTRA_PROGRAM_DIR;
    const std::string program = (program_dir / "vontra").string();
    for (auto _ : state) {
        vontra::testing::TempDir app;
        // A start after the first one: with no settings file the window
        // would sit in the first-start question, speaking it, instead of
        // waiting idle. Every other setting keeps its default.
        fs::create_directories(app.path() / "Kelbin/VontraBasicInterpreter");
        std::ofstream(app.path() / "Kelbin/VontraBasicInterpreter/settings.json") << R"({"language": "en"})";
        const fs::path log = app.path() / "said.jsonl";
        std::vector<std::string> env_text = {"DISPLAY=" + display, "APPDATA=" + app.path().string(),
                                             "SDL_AUDIODRIVER=dummy", "GDK_BACKEND=x11", "NO_AT_BRIDGE=1",
                                             "HOME=" + app.path().string(), std::string("PATH=") + std::getenv("PATH")};
        if (recording) env_text.push_back("VONTRA_SPEECH_LOG=" + log.string());
        std::vector<char*> env;
        for (std::string& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, program_dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return state.SkipWithError("vontra does not start");

        std::this_thread::sleep_for(std::chrono::seconds(3));
        state.counters["rss_mb_at_3s"] = static_cast<double>(status_kb(child, "VmRSS:")) / 1024.0;
        // The greeting and its sounds are over by now.
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const Usage before = usage_of(child);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const Usage after = usage_of(child);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.counters["idle_wakeups_per_second"] = (after.wakeups - before.wakeups) / seconds;
        state.counters["idle_cpu_percent_of_a_core"] = (after.cpu_ns - before.cpu_ns) / seconds / 1e7;
        if (recording) state.counters["greeting_seconds"] = first_speech_seconds(log);

        kill(child, SIGTERM);
        int status = 0;
        waitpid(child, &status, 0);
    }
}

void BM_IdleWindowRecordingVoice(benchmark::State& state) { run_window(state, true); }
void BM_IdleWindowEspeakVoice(benchmark::State& state) { run_window(state, false); }

}  // namespace

BENCHMARK(BM_IdleWindowRecordingVoice)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_IdleWindowEspeakVoice)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
