// Test helper: an interpreter wired to a recording front end, with the
// program given as text, run unpaced on the test's thread; the console text
// is what the output callback received, each text followed by a line feed
// when the call asked for one.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/program_text.h"
#include "tests/support/recording_front_end.h"

namespace vontra::testing {

inline std::string console_text(const RecordingFrontEnd& front_end) {
    std::string text;
    for (const OutputCall& call : front_end.outputs()) {
        text += call.text;
        if (call.add_newline) text += '\n';
    }
    return text;
}

class ProgramRunner {
public:
    ProgramRunner() {
        front_end.memory_map = std::make_shared<MemoryMap>(std::string());
        interpreter = std::make_unique<VontraInterpreter>(front_end.callbacks());
        interpreter->run_pacer.enabled = false;
    }

    // Loads the program (its lines separated by line feeds) and runs it.
    void run(std::string_view program_text) {
        load(program_text);
        start();
    }
    void load(std::string_view program_text) {
        interpreter->reset();
        interpreter->load_program(text_to_lines(program_text));
        interpreter->current_line_idx = 0;
    }
    // As the front end starts a run: is_running, then the loop on this thread.
    void start() {
        interpreter->is_running = true;
        interpreter->_run_execution_loop();
    }
    std::string console() const { return console_text(front_end); }
    // The reason of the last reported end of a run.
    std::optional<std::string> end_reason() const {
        const auto states = front_end.running_states();
        return states.empty() ? std::nullopt : states.back().reason;
    }
    // How many ends of runs were reported.
    int ends_reported() const {
        int ends = 0;
        for (const auto& s : front_end.running_states()) ends += s.is_running ? 0 : 1;
        return ends;
    }

    RecordingFrontEnd front_end;
    std::unique_ptr<VontraInterpreter> interpreter;
};

// A program and the console text its run leaves.
struct ProgramCase {
    const char* program;
    const char* console;
};

// Runs each program on a fresh interpreter and checks its console text.
inline void expect_consoles(std::initializer_list<ProgramCase> cases) {
    for (const ProgramCase& c : cases) {
        ProgramRunner runner;
        runner.run(c.program);
        EXPECT_EQ(runner.console(), c.console) << c.program;
    }
}

}  // namespace vontra::testing
