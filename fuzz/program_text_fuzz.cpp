// Fuzz target of typed program text: the input, line by line, typed in the
// interactive mode as a user types it (a numbered line is stored, anything
// else is carried out at once), and every run that a typed RUN, CONT, GOTO
// or GOSUB starts carried out as the front end does, each to its end or to
// the step limit. Whatever is typed must end in output or an error message,
// never in a crash. The dictionary program_text.dict holds every statement
// word, function and operator.
//
// Each input is typed twice, once with the expressions of runs compiled and
// once evaluated from their tokens; the two must leave the same output and
// the same variables and arrays. Inputs whose results depend on the clock,
// the random numbers or the time a command took are not compared.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/memory_map.h"

using namespace vontra;

namespace {

// A run ends after this many steps; the pacer is asked about every chunk.
constexpr int STEP_LIMIT = 20000;
// A typed command runs on the typing thread without the pacer (a typed FOR
// loop goes round there); it is stopped after this long.
constexpr auto COMMAND_TIME_LIMIT = std::chrono::seconds(2);

// The programs folder SAVE writes into: a folder of its own, emptied after
// every input and removed at exit.
const std::filesystem::path& programs_folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vontra-fuzz-XXXXXX").string();
        std::filesystem::path made = mkdtemp(pattern.data());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(programs_folder(), ignored);
        });
        return made;
    }();
    return folder;
}

void empty_programs_folder() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(programs_folder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// Stops the interpreter when a typed command takes longer than the limit.
class Watchdog {
public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void arm(VontraInterpreter& interpreter) {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = &interpreter;
        deadline_ = std::chrono::steady_clock::now() + COMMAND_TIME_LIMIT;
        changed_.notify_all();
    }
    void disarm() {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = nullptr;
    }
    // How many commands it has stopped.
    int stops() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stops_;
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (!target_) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && target_ &&
                       std::chrono::steady_clock::now() >= deadline_) {
                target_->stop();
                target_ = nullptr;
                ++stops_;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    VontraInterpreter* target_ = nullptr;
    int stops_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool quit_ = false;
    std::thread thread_;
};

Watchdog& watchdog() {
    static Watchdog dog;
    return dog;
}

class Session {
public:
    explicit Session(bool compiled) : interpreter_(callbacks()) {
        interpreter_.compile_expressions = compiled;
        interpreter_.programs_folder = programs_folder().string();
        // Paced runs ask the clock once a chunk: that counts the steps, and
        // nothing sleeps.
        interpreter_.run_pacer.now = [this] {
            if (++chunks_ * RunPacer::CHUNK_SIZE > STEP_LIMIT) interpreter_.stop();
            return RunPacer::Clock::time_point();
        };
        interpreter_.run_pacer.sleep_until = [](RunPacer::Clock::time_point) {};
    }

    // One typed line and the run it hands over. False once the program asked
    // the application to close.
    bool type(std::string_view line) {
        try {
            watchdog().arm(interpreter_);
            interpreter_.run_command(line);
            watchdog().disarm();
            carry_out_pending_run();
        } catch (const BasicShutdown&) {
            quit_ = true;
        } catch (const BasicError&) {
            // A typed line the image writer refused (a line that does not
            // fit the program image); the window shows it.
        }
        watchdog().disarm();
        return !quit_;
    }

    // The output, the messages and the variables and arrays left.
    std::string outcome() const {
        std::string text = output_;
        std::vector<std::string> variables;
        for (const auto& [key, value] : interpreter_.scalar_vars)
            variables.push_back(key + (is_text(value) ? "=text " : "=number ") + plain_text(value));
        for (const auto& [key, array] : interpreter_.array_vars) {
            std::string line = key + "(";
            for (const Value& v : array.data) line += plain_text(v) + ",";
            variables.push_back(line);
        }
        std::sort(variables.begin(), variables.end());
        for (const std::string& line : variables) text += "\n" + line;
        return text;
    }

private:
    enum class PendingRun { NONE, RUN, CONTINUE, FROM_CURRENT_POSITION };

    InterpreterCallbacks callbacks() {
        InterpreterCallbacks cb;
        cb.output_callback = [this](const std::string& text, bool newline, int, std::optional<int>,
                                    std::optional<int>) { record(text + (newline ? "\n" : "")); };
        cb.message_callback = [this](const std::string& text) { record(text + "\n"); };
        cb.memory_map = std::make_shared<MemoryMap>(std::string());
        cb.pause_event = make_event(true);
        cb.run_program_callback = [this](std::optional<long long> start_line) {
            pending_ = PendingRun::RUN;
            start_line_ = start_line;
        };
        cb.continue_program_callback = [this] { pending_ = PendingRun::CONTINUE; };
        cb.start_from_current_pos_callback = [this] { pending_ = PendingRun::FROM_CURRENT_POSITION; };
        cb.quit_app_callback = [this] { quit_ = true; };
        return cb;
    }

    void carry_out_pending_run() {
        const PendingRun pending = pending_;
        pending_ = PendingRun::NONE;
        chunks_ = 0;
        switch (pending) {
            case PendingRun::NONE: return;
            case PendingRun::RUN: {
                std::vector<VontraBasicLine> lines;
                for (auto& [number, line] : interpreter_.program_lines_snapshot()) lines.push_back(std::move(line));
                interpreter_.reset();
                interpreter_.load_program(lines);
                interpreter_.current_line_idx = 0;
                if (start_line_) {
                    const auto index = interpreter_._line_index_of(*start_line_);
                    if (!index) return;
                    interpreter_.current_line_idx = *index;
                }
                interpreter_.is_running = true;
                return interpreter_._run_execution_loop();
            }
            case PendingRun::CONTINUE:
                if (interpreter_.cont_is_possible) interpreter_.resume_execution();
                return;
            case PendingRun::FROM_CURRENT_POSITION: return interpreter_._run_execution_loop();
        }
    }

    // The output is kept up to a bound, so that a long loop of PRINTs does
    // not fill the memory.
    void record(const std::string& text) {
        if (output_.size() < 1 << 20) output_ += text;
    }

    std::string output_;
    VontraInterpreter interpreter_;
    PendingRun pending_ = PendingRun::NONE;
    std::optional<long long> start_line_;
    int chunks_ = 0;
    bool quit_ = false;
};

}  // namespace

namespace {

// Types every line of the input into a fresh session; what it left.
std::string type_all(std::string_view text, bool compiled) {
    std::string outcome;
    {
        Session session(compiled);
        for (std::size_t start = 0; start <= text.size();) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            if (!session.type(text.substr(start, end - start))) break;
            start = end + 1;
        }
        outcome = session.outcome();
    }
    empty_programs_folder();
    return outcome;
}

// Whether the results of the input may depend on more than the input: the
// clock, the random numbers, the thermal sensor, the ports.
bool depends_on_the_machine(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    for (const char* word : {"RND", "RANDOMIZE", "TIME", "DATE", "TIC", "TIF", "INP"})
        if (upper.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int stops = watchdog().stops();
    const std::string compiled = type_all(text, true);
    const std::string tokens = type_all(text, false);
    if (watchdog().stops() == stops && !depends_on_the_machine(text) && compiled != tokens) {
        std::fprintf(stderr, "compiled and token evaluation differ:\n--- compiled\n%s\n--- tokens\n%s\n",
                     compiled.c_str(), tokens.c_str());
        std::abort();
    }
    return 0;
}
