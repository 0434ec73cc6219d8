// Test fixture for statements: an interpreter wired to a recording front
// end and an emulated memory without a file; statements are given as the
// text a user would type.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "basic/codepoints.h"
#include "basic/interpreter.h"
#include "basic/memory_map.h"
#include "basic/program_text.h"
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
    // Carries out one statement (its word first); its errors pass out.
    void execute(std::string_view statement) {
        const VontraBasicLine line = text_to_lines(statement).at(0);
        const TokenSpan tokens(line.tokens);
        const std::string word = to_upper(token_text(tokens.front()));
        const TokenSpan args = tokens.subspan(1);
        VontraInterpreter& i = *interpreter;
        if (word == "LIST") return i._execute_list_command(args);
        if (word == "LLIST") return i._execute_llist_command(args);
        if (word == "EDIT") return i._execute_edit_command(args);
        if (word == "RENUM") return i._execute_renum_command(args);
        if (word == "SAVE") return i._execute_save_command(args);
        if (word == "LOAD") return i._execute_load_command(args);
        if (word == "DIR") return i._execute_dir_command(args);
        FAIL() << "no such statement here: " << statement;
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
