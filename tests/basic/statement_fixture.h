// Test fixture for statements: an interpreter wired to a recording front
// end and an emulated memory without a file; statements are given as the
// text a user would type.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/program_text.h"
#include "tests/support/interpreter_internals.h"
#include "tests/support/recording_front_end.h"

namespace vontra::testing {

class StatementFixture : public ::testing::Test {
protected:
    StatementFixture() { make_interpreter(front_end.callbacks()); }

    // Rebuilds the interpreter with changed callbacks.
    void make_interpreter(InterpreterCallbacks callbacks) {
        if (!callbacks.memory_map) callbacks.memory_map = memory;
        interpreter = std::make_unique<VontraInterpreter>(std::move(callbacks));
    }
    // Installs a program given as text, one line per line.
    void load(std::string_view program_text) {
        interpreter->reset();
        interpreter->load_program(text_to_lines(program_text));
    }
    // Carries out one statement through the statement table, as a running
    // line would; its errors pass out.
    void execute(std::string_view statement) {
        const VontraBasicLine line = text_to_lines(statement).at(0);
        internals(*interpreter).handle_standard_command(line.tokens, line, 0);
    }
    // The message of the value error a statement raises, or "no error".
    std::string value_error_of(std::string_view statement) {
        try {
            execute(statement);
        } catch (const ValueError& error) {
            return error.what();
        }
        return "no error";
    }
    // The stored program as text, each line followed by a line feed.
    std::string listing() const {
        std::string text;
        for (const auto& entry : interpreter->program_lines) text += entry.second.to_text() + "\n";
        return text;
    }

    std::shared_ptr<MemoryMap> memory = std::make_shared<MemoryMap>(std::string());
    RecordingFrontEnd front_end;
    std::unique_ptr<VontraInterpreter> interpreter;
};

}  // namespace vontra::testing
