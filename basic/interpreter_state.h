// The interpreter's fields, grouped by how long they live. VontraInterpreter
// is made of these groups and keeps their field names, so code says
// `return_stack`, not `control.return_stack`. A reset assigns a group a
// fresh value, keeping only the fields it names (interpreter.cpp); a new
// field belongs in the group whose resets it shares.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "basic/interpreter_context.h"
#include "basic/ports.h"
#include "basic/program_text.h"
#include "basic/run_state.h"
#include "basic/value.h"
#include "basic/variables.h"
#include "core/messages.h"

namespace vontra {

// Why the last run ended; NONE while running and before the first run.
enum class TerminationReason { NONE, ENDED, ERROR, INTERRUPTED, NEW };

// An atomic field of a group: it reads and writes like std::atomic, and
// assigning the group stores the new value into it.
template <typename T>
class CopyableAtomic : public std::atomic<T> {
public:
    constexpr CopyableAtomic(T value = T()) noexcept : std::atomic<T>(value) {}
    CopyableAtomic(const CopyableAtomic& other) noexcept : std::atomic<T>(other.load()) {}
    CopyableAtomic& operator=(const CopyableAtomic& other) noexcept {
        this->store(other.load());
        return *this;
    }
    T operator=(T value) noexcept {
        this->store(value);
        return value;
    }
};

namespace interpreter_state {

// The stored program and the run's place in it. reset: all. RUN: only
// data_pointer.
struct ProgramStore {
    // The stored program by line number. Written only by the interpreter's
    // thread, under program_lines_lock; other threads read a snapshot.
    std::map<long long, VontraBasicLine> program_lines;
    // Index into the ascending line numbers of the line run next (any thread).
    CopyableAtomic<long long> current_line_idx{0};
    // Every DATA constant in line order: a double or a text.
    std::vector<Value> data_values;
    // The next constant READ takes.
    long long data_pointer = 0;
    // The program's image in the emulated memory: whether one is there,
    // whether a POKE changed it, and the first address after it.
    bool _program_ram_valid = false;
    bool _program_ram_dirty = false;
    std::optional<long long> _program_ram_end_exclusive;
    // The image as this interpreter last wrote it, the offset of each of its
    // records, and the memory's change count right after the write (none
    // when the image must be written whole next time).
    std::vector<std::uint8_t> _program_image;
    std::vector<std::uint32_t> _program_image_records;
    std::optional<std::uint64_t> _program_image_changes;
};

// Variables and functions. reset: all. RUN: all but user_functions.
struct Variables {
    ScalarVars scalar_vars;
    ArrayVars array_vars;
    // DEF FN definitions by FN key.
    UserFunctions user_functions;
    std::optional<double> last_rnd_value;
    // The string variable an assignment last made longer (read by SAVE).
    std::optional<std::string> _last_extended_string_var_name;
};

// Where a run comes back to. reset: all. RUN: all but the two positions
// the line dispatcher consumes next (last_jump_from_next,
// resume_from_cmd_index).
struct ControlStacks {
    std::vector<GosubRecord> return_stack;
    std::vector<ForRecord> for_loop_stack;
    // The open THEN/ELSE part of an IF, and the outer ones of nested IFs.
    std::optional<ThenContext> then_context;
    std::vector<ThenContext> then_context_stack;
    // NEXT has jumped back to its FOR: the line goes on after the FOR.
    bool last_jump_from_next = false;
    // The statement the next line run starts at (RETURN, STOP, direct mode).
    std::optional<long long> resume_from_cmd_index;
    std::optional<long long> on_error_goto_line;
};

// The print positions and the voice of the output. reset: all but
// cursor_was_set. RUN: all but cursor_was_set and output_mode.
struct PrintState {
    long long current_print_col = 0;
    long long current_print_row = 0;
    // CURSOR positioned the next PRINT.
    bool cursor_was_set = false;
    std::optional<char> pending_print_separator;  // ',' or ';'
    std::optional<char> pending_lprint_separator;
    long long current_lprint_col = 0;
    // Any thread; 1 shows output without speaking it (MODE).
    CopyableAtomic<int> output_mode{0};
    // Any thread; the pitch of spoken output and sounds, 0-255, 56 neutral
    // (PITCH, and the front end's in-band pitch command).
    CopyableAtomic<int> pitch_period{kNeutralPitchPeriod};
};

// Sound settings and the emulated machine's ports. reset: all. RUN: none.
struct MachineState {
    // SOUND's length and shape, kept from one SOUND to the next.
    long long sound_length = 4;
    long long sound_shape = 0;
    // The last byte OUT wrote to each port.
    std::unordered_map<int, int> port_state;
    // The clock registers $90-$97 as they were at the last read of $90.
    std::optional<ports::RtcRegisters> _rtc_latch;
};

// How the current or last run stands (any thread). reset: all. RUN: only
// cont_is_possible.
struct RunFlags {
    // True while a program run or a direct-mode command is in progress (see
    // VontraInterpreter::is_running for the front end's flag).
    CopyableAtomic<bool> _is_running{false};
    CopyableAtomic<bool> cont_is_possible{false};
    CopyableAtomic<TerminationReason> termination_reason{TerminationReason::NONE};
    // Set by stop(); LIST and LLIST end when they see it.
    CopyableAtomic<bool> external_interrupt{false};
};

}  // namespace interpreter_state

}  // namespace vontra
