// vontra-headless: drives the BASIC interpreter from standard input (or a
// file) without a window. Each input line is typed in the interactive mode;
// a run that a line starts runs to its end before the next line is read,
// and INPUT during a run reads the next line.
//
// Standard output carries exactly the program output the console would
// show: each text handed to the output callback, with a line feed when the
// call asks for one. Standard error carries one line per queue message (its
// kind, then its parameters), one line per printer text ("LPRINT: ..."),
// and the end of every run with its reason ("RUN END: ended").
//
// SAVE writes into the programs folder (--programs-folder, else the working
// folder); LOAD "name" loads a program from it as the window does, once the
// command (or the run it started) has ended.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "basic/bas_format.h"
#include "basic/errors.h"
#include "basic/input_answers.h"
#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/program_paths.h"
#include "core/codepoints.h"
#include "core/inband_sequences.h"
#include "core/messages.h"
#include "lang/lang.h"

namespace {

using namespace vontra;

struct Options {
    bool unpaced = false;
    std::string programs_folder;
    std::string ram_file;
    std::string input_file;
};

void usage() {
    std::fprintf(stderr, "usage: vontra-headless [--unpaced] [--programs-folder DIR] [--ram FILE] [FILE]\n");
}

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--unpaced") {
            o.unpaced = true;
        } else if (a == "--programs-folder" && i + 1 < argc) {
            o.programs_folder = argv[++i];
        } else if (a == "--ram" && i + 1 < argc) {
            o.ram_file = argv[++i];
        } else if (a == "-h" || a == "--help") {
            usage();
            std::exit(0);
        } else if (!a.empty() && a[0] == '-') {
            usage();
            return false;
        } else if (o.input_file.empty()) {
            o.input_file = a;
        } else {
            usage();
            return false;
        }
    }
    return true;
}

std::string join_numbers(const std::vector<double>& numbers) {
    std::string out;
    for (double n : numbers) {
        if (!out.empty()) out += ',';
        out += plain_text(n);
    }
    return out;
}

// One line describing a queue message: its kind, then its parameters.
std::string describe(const SpeechMessage& message) {
    std::ostringstream line;
    line << message_kind(message);
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, msg::SPEAK_BLOCKING>) {
                line << " pitch=" << m.pitch_period << " text=" << m.text.payload;
            } else if constexpr (std::is_same_v<M, msg::SPEAK_CHAR_ECHO>) {
                line << " text=" << m.text;
            } else if constexpr (std::is_same_v<M, msg::TEST_VOICE>) {
                line << " text=" << m.text;
            } else if constexpr (std::is_same_v<M, msg::SPEAK_PURGE> || std::is_same_v<M, msg::SPEAK_PURGE_WITH_HANDLE>) {
                line << " text=" << m.text.payload;
            }
        },
        message);
    return line.str();
}

std::string describe(const SoundMessage& message) {
    std::ostringstream line;
    line << message_kind(message);
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, msg::SOUND> || std::is_same_v<M, msg::SOUND_THEN_TTS>) {
                line << " frequencies=" << join_numbers(m.params.frequencies) << " length=" << plain_text(m.params.length_ms)
                     << " shape=" << m.params.shape;
                if constexpr (std::is_same_v<M, msg::SOUND_THEN_TTS>) line << " text=" << m.text;
            } else if constexpr (std::is_same_v<M, msg::CLICK>) {
                line << " number=" << m.number;
                if (m.pitch_period) line << " pitch=" << *m.pitch_period;
            } else if constexpr (std::is_same_v<M, msg::PLAY_ECHO>) {
                line << " sound=" << m.sound_name;
            }
        },
        message);
    return line.str();
}

// The headless stand-in for the window: the callbacks, the two queue
// workers (which log every message and complete it at once) and the
// command loop.
class HeadlessFrontEnd {
public:
    HeadlessFrontEnd(const Options& options, std::istream& in)
        : in_(in),
          tts_queue_(std::make_shared<TtsQueue>()),
          sound_queue_(std::make_shared<SoundQueue>()),
          memory_map_(std::make_shared<MemoryMap>(options.ram_file)),
          persist_memory_(!options.ram_file.empty()),
          interpreter_(callbacks()) {
        interpreter_.run_pacer.enabled = !options.unpaced;
        interpreter_.programs_folder = options.programs_folder;
        memory_map_->notify = [this](const std::string& text) { print_message(text); };
        if (const auto& problem = memory_map_->load_problem()) print_message(*problem);
        tts_worker_ = std::thread([this] { work(*tts_queue_); });
        sound_worker_ = std::thread([this] { work(*sound_queue_); });
    }
    HeadlessFrontEnd(const HeadlessFrontEnd&) = delete;
    HeadlessFrontEnd& operator=(const HeadlessFrontEnd&) = delete;
    ~HeadlessFrontEnd() {
        stop_workers_ = true;
        tts_queue_->wake();
        sound_queue_->wake();
        tts_worker_.join();
        sound_worker_.join();
    }

    // The command loop: every line typed in the interactive mode, until the
    // input ends or the program asks the application to close.
    void conversational_loop() {
        std::string line;
        while (!quit_ && read_line(line)) {
            try {
                interpreter_.run_command(line);
                carry_out_pending_load();
                carry_out_pending_run();
            } catch (const BasicShutdown&) {
                quit_ = true;
            } catch (const std::exception& error) {
                print_message(_f("Error: %s", error_message(error)));
            }
        }
        if (persist_memory_) memory_map_->save();
    }

private:
    enum class PendingRun { NONE, RUN, CONTINUE, FROM_CURRENT_POSITION };

    InterpreterCallbacks callbacks() {
        InterpreterCallbacks cb;
        cb.output_callback = [this](const std::string& text, bool add_newline, int, std::optional<int>,
                                    std::optional<int>) { print_output(text, add_newline); };
        cb.message_callback = [this](const std::string& text) { print_message(text); };
        cb.input_callback = [this](const std::optional<std::string>& prompt, const std::vector<InputVarInfo>& vars) {
            return read_input(prompt, vars);
        };
        cb.tts_queue = tts_queue_;
        cb.sound_queue = sound_queue_;
        cb.memory_map = memory_map_;
        cb.key_callback = [] { return std::string(); };
        cb.set_running_state_callback = [this](bool running, const std::optional<std::string>& reason) {
            if (!running) print_error("RUN END: " + reason.value_or("none"));
        };
        cb.pause_event = make_event(true);
        cb.run_program_callback = [this](std::optional<long long> start_line) {
            pending_ = PendingRun::RUN;
            run_start_line_ = start_line;
        };
        cb.continue_program_callback = [this] { pending_ = PendingRun::CONTINUE; };
        cb.start_from_current_pos_callback = [this] { pending_ = PendingRun::FROM_CURRENT_POSITION; };
        cb.quit_app_callback = [this] { quit_ = true; };
        cb.lprint_callback = [this](const std::string& text, bool) { print_error("LPRINT: " + text); };
        cb.load_file_callback = [this](const std::string& name) { pending_load_ = name; };
        return cb;
    }

    // What the window does when a command hands it a run; the run goes on
    // this thread, to its end.
    void carry_out_pending_run() {
        const PendingRun pending = pending_;
        pending_ = PendingRun::NONE;
        switch (pending) {
            case PendingRun::NONE: return;
            case PendingRun::RUN: return run_program(run_start_line_);
            case PendingRun::CONTINUE:
                if (!interpreter_.cont_is_possible) {
                    print_message(_("Can't continue."));
                    return;
                }
                return interpreter_.resume_execution();
            case PendingRun::FROM_CURRENT_POSITION: return interpreter_._run_execution_loop();
        }
    }

    // LOAD "name", as the window does it: the file in the programs folder
    // (the name itself when it has an extension, else with .bas, then with
    // .txt); a .bas file is read as a tokenised program, any other as text.
    void carry_out_pending_load() {
        if (!pending_load_) return;
        const std::string name = std::move(*pending_load_);
        pending_load_.reset();
        std::filesystem::path folder = interpreter_.programs_folder.load();
        if (folder.empty()) folder = std::filesystem::current_path();
        const ProgramPathCheck found = find_program_file(folder, name);
        if (found.refusal) return print_message(*found.refusal);
        if (found.path.empty()) return print_message(_f("ERROR: File '%s' not found.", name));
        const std::string base_name = found.path.filename().string();
        if (to_upper(found.path.extension().string()) == ".BAS")
            load_bas_file(found.path, base_name);
        else
            load_text_file(found.path, base_name);
    }

    void load_bas_file(const std::filesystem::path& path, const std::string& base_name) {
        BasParseResult result;
        try {
            result = parse_bas_file(path.string());
            interpreter_.reset();
            interpreter_.load_program(result.lines_list);
        } catch (const std::exception& error) {
            return print_message(_f("ERROR parsing file: %s", error.what()));
        }
        if (result.parsing_errors.empty()) return print_message(_f("File '%s' loaded successfully.", base_name));
        print_message(lang::format_message(_("File '%(filename)s' loaded with %(count)s error(s):"),
                                           lang::NamedArgs{{"filename", base_name},
                                                           {"count", static_cast<long long>(result.parsing_errors.size())}}));
        for (const std::string& problem : result.parsing_errors) print_message(" - " + problem);
    }

    // A text file must be UTF-8; its numbered lines become the program, as
    // the editor's text would.
    void load_text_file(const std::filesystem::path& path, const std::string& base_name) {
        std::ifstream file(path, std::ios::binary);
        if (!file.is_open()) return print_message(_f("ERROR loading text file: %s", std::strerror(errno)));
        std::stringstream content;
        content << file.rdbuf();
        const std::string text = content.str();
        if (!is_valid_utf8(text))
            return print_message(_f("ERROR loading text file: %s", _("The file is not valid UTF-8 text.")));
        std::vector<VontraBasicLine> lines;
        for (VontraBasicLine& line : text_to_lines(text))
            if (line.line_number && *line.line_number >= 0) lines.push_back(std::move(line));
        try {
            interpreter_.reset();
            if (!lines.empty()) interpreter_.load_program(lines);
        } catch (const BasicError& error) {
            return print_message(_f("ERROR loading text file: %s", error.what()));
        }
        print_message(_f("Text file '%s' loaded into the editor.", base_name));
    }

    void run_program(std::optional<long long> start_line) {
        std::vector<VontraBasicLine> lines;
        for (auto& [number, line] : interpreter_.program_lines_snapshot()) lines.push_back(std::move(line));
        if (lines.empty()) {
            print_message(_("Program is empty."));
            return;
        }
        memory_map_->poke(51257, 0);
        interpreter_.reset();
        interpreter_.load_program(lines);
        interpreter_.current_line_idx = 0;
        if (start_line) {
            const auto index = interpreter_._line_index_of(*start_line);
            if (!index) {
                print_message(_f("ERROR: Line %s does not exist.", *start_line));
                print_error("RUN END: error");
                return;
            }
            interpreter_.current_line_idx = *index;
        }
        interpreter_.is_running = true;
        interpreter_._run_execution_loop();
    }

    // INPUT: the prompt is spoken (a SPEAK_BLOCKING message), then each
    // input line answers the variables still waiting (take_input_answers).
    std::vector<std::string> read_input(const std::optional<std::string>& prompt,
                                        const std::vector<InputVarInfo>& vars) {
        std::vector<std::string> values;
        std::optional<std::string> turn_prompt = prompt;
        while (values.size() < vars.size()) {
            const std::string text = turn_prompt ? *turn_prompt : _("Enter data");
            turn_prompt.reset();
            if (!text.empty()) speak_and_wait(text);
            std::string line;
            if (!read_line(line)) break;
            if (!take_input_answers(line, vars, values)) print_message(_("Please re-type"));
        }
        return values;
    }

    void speak_and_wait(const std::string& text) {
        auto done = make_event();
        tts_queue_->put(msg::SPEAK_BLOCKING{text, interpreter_.pitch_period, done});
        done->wait();
    }

    bool read_line(std::string& line) {
        if (!std::getline(in_, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }

    // Exactly what the console shows: the in-band sequences left out.
    void print_output(const std::string& output, bool add_newline) {
        const std::string text = remove_scs_sequences(output);
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (add_newline) std::fputc('\n', stdout);
        std::fflush(stdout);
        if (add_newline || !text.empty()) line_open_ = !add_newline && text.back() != '\n';
    }

    // A message of the system: on a line of its own, as the console shows
    // it, also after output that left its line open.
    void print_message(const std::string& text) {
        if (line_open_ && !text.starts_with('\n')) print_output("", true);
        print_output(text, true);
    }

    void print_error(const std::string& line) {
        std::lock_guard<std::mutex> lock(error_lock_);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }

    template <typename Message>
    void work(Queue<Message>& queue) {
        while (auto item = queue.get_until([this] { return stop_workers_.load(); })) {
            print_error(describe(*item));
            if (EventPtr event = completion_event(*item)) event->set();
            queue.task_done();
        }
    }

    std::istream& in_;
    std::shared_ptr<TtsQueue> tts_queue_;
    std::shared_ptr<SoundQueue> sound_queue_;
    std::shared_ptr<MemoryMap> memory_map_;
    const bool persist_memory_;
    VontraInterpreter interpreter_;
    PendingRun pending_ = PendingRun::NONE;
    std::optional<std::string> pending_load_;
    std::optional<long long> run_start_line_;
    bool quit_ = false;
    bool line_open_ = false;  // the last output line has no line end yet
    std::mutex error_lock_;
    std::atomic<bool> stop_workers_{false};
    std::thread tts_worker_;
    std::thread sound_worker_;
};

}  // namespace

int main(int argc, char** argv) {
    Options opts;
    if (!parse_options(argc, argv, opts)) return 2;

    std::ifstream file;
    std::istream* in = &std::cin;
    if (!opts.input_file.empty()) {
        file.open(opts.input_file);
        if (!file) {
            std::fprintf(stderr, "cannot open %s: %s\n", opts.input_file.c_str(), std::strerror(errno));
            return 2;
        }
        in = &file;
    }

    HeadlessFrontEnd front_end(opts, *in);
    front_end.conversational_loop();
    return 0;
}
