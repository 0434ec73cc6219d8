// VontraInterpreter: the one object that holds everything the BASIC
// interpreter knows: the stored program, the variables, the control stacks,
// the print position, the run flags, the machine's ports, and the hooks
// (InterpreterCallbacks) through which it reaches the front end.
//
// It owns no thread and no window. Its methods run on the thread that calls
// them: a program's run thread, the command-loop thread for a typed command,
// the GUI thread for the few calls the front end makes there. Only one of
// these runs interpreter code at a time. Other threads touch it only through
// the attributes marked "any thread" below (atomic, or guarded), `stop()`
// and `program_lines_snapshot()`.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "basic/bas_format.h"
#include "basic/interpreter_callbacks.h"
#include "basic/interpreter_context.h"
#include "basic/local_time.h"
#include "basic/ports.h"
#include "basic/program_text.h"
#include "basic/run_state.h"
#include "basic/shared_value.h"
#include "basic/value.h"
#include "basic/variables.h"

namespace vontra {

// Why the last run ended; NONE while running and before the first run.
enum class TerminationReason { NONE, ENDED, ERROR, INTERRUPTED, NEW };
// "ended", "error", "interrupted", "new", or none.
std::optional<std::string> termination_reason_text(TerminationReason reason);

class VontraInterpreter : public InterpreterCallbacks, public InterpreterContext {
public:
    using Callbacks = InterpreterCallbacks;

    // The emulated address of the program image's first line record.
    static constexpr int PROGRAM_RAM_BASE = 257;
    // What NEW and SYSTEM store in current_line_idx: past every line.
    static constexpr long long LINE_INDEX_PAST_END = std::numeric_limits<long long>::max() / 2;

    // Every callback, queue, memory and event is optional. Calls nothing and
    // touches neither the memory nor the queues.
    explicit VontraInterpreter(Callbacks callbacks = {});
    VontraInterpreter(const VontraInterpreter&) = delete;
    VontraInterpreter& operator=(const VontraInterpreter&) = delete;

    // The full reset: forgets the program, variables, stacks, ports and run
    // state. Keeps cursor_was_set, thermal_sensor, is_running,
    // programs_folder, the memory, the queues and the callbacks.
    void reset();
    // RUN inside a program: clears variables and stacks, keeps the program,
    // DEF FN definitions, DATA list, output mode, sound settings and ports.
    void _soft_reset();

    // Ends a run or a listing, from any thread. It only requests: it sets
    // the flags the run thread reads between steps (external_interrupt,
    // termination_reason "interrupted", _is_running false, cont_is_possible
    // true) and sets pause_event; the run thread then closes the open THEN
    // context and forgets its resume position in _honour_stop_request.
    void stop();
    // Carries out a pending stop request on the interpreter's own thread: the
    // run loop calls it between steps and when the run ends, direct mode when
    // its command ends. True when there was one.
    bool _honour_stop_request();

    // INP: the value of a port. The port is reduced to 0-65535 (-1 is $FFFF).
    // The power strobe $B8-$BF raises BasicShutdown.
    int _inp_port(long long port) override;
    // OUT: writes a byte (value reduced to 0-255) to a port. The power strobe
    // $B8-$BF raises BasicShutdown and stores nothing.
    void _out_port(long long port, long long value);

    // A copy of program_lines, for threads other than the interpreter's.
    std::map<long long, VontraBasicLine> program_lines_snapshot() const;

    // --- Program store and program image ---
    // Installs a program (of two lines with one number the later stays;
    // lines without a number are skipped), gathers its DATA constants and
    // writes its image from PROGRAM_RAM_BASE. The image writer's errors
    // propagate, with the new program already in place.
    void load_program(const std::vector<VontraBasicLine>& lines);
    // A typed numbered line: stores it (deletes the line when it has no
    // tokens) and rewrites the image. DATA constants are not gathered again.
    void _enter_program_line(const VontraBasicLine& line);
    // Writes the image of program_lines into memory, whole: each record is
    // the next address, the line number, the line's bytes (its raw_line when
    // set) and 0x00, then the end marker 00 00. A value error when it does
    // not fit below 65536 (nothing is written then). An empty program writes
    // nothing and leaves no valid image.
    void _sync_program_to_memory_map();
    // n as an unsigned 16-bit little-endian pair; an overflow error outside 0-65535.
    static std::array<std::uint8_t, 2> _le16(long long n);
    int _peek16(long long address) const;
    // Whether a POKE at `address` wrote into the current image.
    bool _is_program_ram_address(long long address) const;
    // The image's records in chain order, following the next addresses as
    // they stand. Inside the image a record ends where the next one begins,
    // so zero bytes of packed constants stay in its body; outside it, at its
    // first zero byte. Empty after more than 50,000 records (a looped chain).
    std::vector<TokenizedLine> _read_tokenized_program_from_memory() const;
    // After a POKE into the image: rebuilds program_lines from it (keeping
    // each line's bytes as raw_line), gathers the DATA constants again and,
    // when asked, tells the editor. True when program_lines was rebuilt.
    bool _refresh_program_lines_from_memory_if_needed(bool update_editor = false);
    // The complete .bas file: a copy of the image while it is valid, else
    // the lines tokenised afresh.
    Bytes serialize_program() const;

    // --- DATA statements ---
    // Appends the DATA constants of program_lines, in line order, to data_values.
    void _preprocess_data_statements();
    // The constants of one DATA statement (the tokens after DATA): each a
    // double, or a text (a quoted one without its quotes).
    static std::vector<Value> _parse_data_constants(const TokenList& tokens);
    // Splits a line's tokens into statements at ":" tokens; a REM takes the
    // rest of the line.
    static std::vector<TokenList> _split_commands_by_colon(const TokenList& tokens);

    // --- The evaluators' view of the interpreter (InterpreterContext) ---
    ScalarVars& context_scalar_vars() override { return scalar_vars; }
    ArrayVars& context_array_vars() override { return array_vars; }
    const UserFunctions& context_user_functions() override { return user_functions; }
    std::optional<double>& context_last_rnd_value() override { return last_rnd_value; }
    // key_callback's key, or "" when the front end gave none.
    std::string context_read_key() override;
    long long context_print_col() override { return current_print_col; }
    long long context_print_row() override { return current_print_row; }
    // memory_map's byte; a runtime error when there is no memory.
    int context_peek(long long address) override;
    double context_tic() override { return thermal_sensor.get_tic(); }
    double context_tif() override { return thermal_sensor.get_tif(); }
    // local_clock's date and time.
    std::tm context_local_time() override;

    // --- Program and position ---
    // The stored program by line number. Written only by the interpreter's
    // thread, under program_lines_lock; other threads read a snapshot.
    std::map<long long, VontraBasicLine> program_lines;
    mutable std::mutex program_lines_lock;
    // Index into the ascending line numbers of the line run next (any thread).
    std::atomic<long long> current_line_idx{0};
    bool _program_ram_valid = false;
    bool _program_ram_dirty = false;
    std::optional<long long> _program_ram_end_exclusive;
    // Every DATA constant in line order: a double or a text.
    std::vector<Value> data_values;
    long long data_pointer = 0;

    // --- Variables and functions ---
    ScalarVars scalar_vars;
    ArrayVars array_vars;
    UserFunctions user_functions;
    std::optional<double> last_rnd_value;
    std::optional<std::string> _last_extended_string_var_name;

    // --- Control flow ---
    std::vector<GosubRecord> return_stack;
    std::vector<ForRecord> for_loop_stack;
    std::optional<ThenContext> then_context;
    std::vector<ThenContext> then_context_stack;
    bool last_jump_from_next = false;
    std::optional<long long> resume_from_cmd_index;
    std::optional<long long> on_error_goto_line;

    // --- Run state (any thread) ---
    // True while a program run or a direct-mode command is in progress.
    std::atomic<bool> _is_running{false};
    std::atomic<bool> cont_is_possible{false};
    std::atomic<TerminationReason> termination_reason{TerminationReason::NONE};
    std::atomic<bool> external_interrupt{false};

    // --- Output ---
    long long current_print_col = 0;
    long long current_print_row = 0;
    bool cursor_was_set = false;
    std::optional<char> pending_print_separator;  // ',' or ';'
    std::optional<char> pending_lprint_separator;
    long long current_lprint_col = 0;
    std::atomic<int> output_mode{0};     // any thread; 1 shows without speaking
    std::atomic<int> pitch_period{56};   // any thread; 0-255, 56 neutral

    // --- Sound and machine ---
    long long sound_length = 4;
    long long sound_shape = 0;
    // The last byte OUT wrote to each port.
    std::unordered_map<int, int> port_state;
    // The clock registers $90-$97 as they were at the last read of $90.
    std::optional<ports::RtcRegisters> _rtc_latch;
    VontraThermal thermal_sensor;

    // --- Set by the front end ---
    // Where SAVE writes; the working folder when empty (any thread).
    Shared<std::string> programs_folder;
    // Set true just before the front end starts a run; END sets it false.
    std::atomic<bool> is_running{false};

    // The local clock the ports read (the host's when empty); tests set it.
    LocalClock local_clock;

private:
    void _replace_program_lines(std::map<long long, VontraBasicLine> lines);
    void _collect_data_again();

    std::atomic<bool> _stop_requested{false};
};

}  // namespace vontra
