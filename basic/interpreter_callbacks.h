// Everything the interpreter is given to reach the front end: the
// callbacks, the two message queues, the shared memory and the pause event.
// Every member is optional (empty), and the interpreter tests each one
// before it uses it. Callbacks run synchronously on the interpreter's
// current thread; the ones that only start front-end work return at once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/sync.h"

namespace vontra {

class MemoryMap;

// One variable that INPUT asks a value for.
struct InputVarInfo {
    std::string name;
    bool is_string = false;
};

struct InterpreterCallbacks {
    // INPUT: (prompt or none, the variables) -> one value text per variable;
    // blocks until the user has answered (may return fewer when the run stops).
    std::function<std::vector<std::string>(const std::optional<std::string>& prompt,
                                           const std::vector<InputVarInfo>& variables)>
        input_callback;
    // Shows, and unless output is silent speaks, a text; returns once it has
    // been spoken. Messages pass (text, true, 56, none, none); PRINT passes
    // its line end and pitch_period, and after CURSOR the console position.
    std::function<void(const std::string& text, bool add_newline, int pitch, std::optional<int> cursor_row,
                       std::optional<int> cursor_col)>
        output_callback;
    // A message of the system (an error, the notice of a statement or a
    // command): shown on a line of its own, even after output that left its
    // line open, and spoken at the neutral pitch; returns once spoken. When
    // empty, messages go to output_callback as (text, true, 56, none, none).
    std::function<void(const std::string& text)> message_callback;
    std::shared_ptr<TtsQueue> tts_queue;
    std::shared_ptr<SoundQueue> sound_queue;
    std::shared_ptr<MemoryMap> memory_map;
    // ERASE: clears the console.
    std::function<void()> erase_callback;
    // KEY$: takes the pending key ("" when none) out of the key buffer.
    std::function<std::string()> key_callback;
    // (true, none) when a run starts; (false, reason) when it ends.
    std::function<void(bool is_running, const std::optional<std::string>& reason)> set_running_state_callback;
    // Kept for the front end; the interpreter never calls it.
    std::function<void(const std::string& mode)> set_key_echo_callback;
    // The front end redisplays program_lines in its editor later.
    std::function<void()> update_editor_callback;
    // Set lets a run go on; cleared holds it before its next chunk.
    EventPtr pause_event;
    // NEW: the front end empties its editor.
    std::function<void()> clear_program_callback;
    // Direct-mode RUN [line]: the front end starts the run itself.
    std::function<void(std::optional<long long> start_line)> run_program_callback;
    // Direct-mode CONT: the front end starts a thread on resume_execution.
    std::function<void()> continue_program_callback;
    // LOAD ? and DIR: the front end opens its program-open dialog.
    std::function<void()> open_file_dialog_callback;
    // LOAD name: the front end loads the file.
    std::function<void(const std::string& filename)> load_file_callback;
    // The front end parses its editor text and calls reset and load_program
    // before it returns.
    std::function<void()> sync_program_from_editor_callback;
    // Kept for the front end; the interpreter never calls it.
    std::function<void(bool announce_ready)> prepare_prompt_callback;
    // EDIT: the front end puts the line text into its input line.
    std::function<void(const std::string& line_text)> prepare_line_edit_callback;
    // SAVE: the program was written to this path.
    std::function<void(const std::string& path)> program_saved_callback;
    // Direct-mode GOTO and GOSUB: the front end starts a run thread from
    // current_line_idx.
    std::function<void()> start_from_current_pos_callback;
    // SYSTEM and the power strobe: the front end closes the application.
    std::function<void()> quit_app_callback;
    // INP of a Braille keyboard row: the byte of the keys held now.
    std::function<int(int port)> inp_keyboard_callback;
    // LPRINT and LLIST: appends to the printer buffer.
    std::function<void(const std::string& text, bool add_newline)> lprint_callback;
};

}  // namespace vontra
