// A real main window (English, the recording speech engine) whose window
// and interpreter use a programs folder of the test's own, for the tests of
// opening and saving programs.
#pragma once

#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "basic/interpreter.h"
#include "input/input_window.h"

namespace vontra::testing {

// The tokenised file of `program` as a plain interpreter writes it.
inline std::string bas_bytes(const std::string& program) {
    VontraInterpreter interpreter;
    interpreter.load_program(numbered_program_lines(program));
    const Bytes bytes = interpreter.serialize_program();
    return std::string(bytes.begin(), bytes.end());
}

class ProgramsFolderTest : public InputWindowTest {
protected:
    void SetUp() override {
        InputWindowTest::SetUp();
        if (IsSkipped()) return;
        folder = home.path() / "programs";
        std::filesystem::create_directories(folder);
        frame->programs_folder = folder;
        frame->interpreter->programs_folder = folder.string();
        frame->output_text->Clear();
    }
    // A file of the programs folder, its folders made.
    void write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories((folder / name).parent_path());
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string editor_text() const { return frame->editor->GetValue().utf8_string(); }

    std::filesystem::path folder;
};

}  // namespace vontra::testing
