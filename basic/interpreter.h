// VontraInterpreter: the one object that holds everything the BASIC
// interpreter knows: the stored program, the variables, the control stacks,
// the print position, the run flags, the machine's ports, and the hooks
// (InterpreterCallbacks) through which it reaches the front end.
//
// It owns no thread and no window. Its methods run on the thread that calls
// them: a program's run thread, the command-loop thread for a typed command,
// the GUI thread for the few calls the front end makes there. Only one of
// these runs interpreter code at a time. Other threads touch it only through
// the attributes marked "any thread" (atomic, or guarded), `stop()` and
// `program_lines_snapshot()`.
//
// Its fields live in groups by lifetime (interpreter_state.h) and keep their
// names; the public ones are listed under "State" below. Members whose
// names start with "_" are its own, except the few the front end calls by
// name; tests reach the others through tests/support/interpreter_internals.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "basic/bas_format.h"
#include "basic/interpreter_callbacks.h"
#include "basic/interpreter_context.h"
#include "basic/interpreter_state.h"
#include "basic/local_time.h"
#include "basic/ports.h"
#include "basic/program_text.h"
#include "basic/run_pacing.h"
#include "basic/run_state.h"
#include "basic/value.h"
#include "basic/variables.h"
#include "core/shared_value.h"

namespace vontra {

struct StatementRow;  // statement_table.cpp
struct PlannedExpression;
struct AssignmentPlan;
struct ForPlan;
struct NextPlan;
struct IfPlan;
struct JumpPlan;

namespace testing {
template <typename Interpreter>
class InterpreterInternals;  // tests/support/interpreter_internals.h
}  // namespace testing

// "ended", "error", "interrupted", "new", or none.
std::optional<std::string> termination_reason_text(TerminationReason reason);

class VontraInterpreter : public InterpreterCallbacks,
                          public InterpreterContext,
                          private interpreter_state::ProgramStore,
                          private interpreter_state::Variables,
                          private interpreter_state::ControlStacks,
                          private interpreter_state::PrintState,
                          private interpreter_state::MachineState,
                          private interpreter_state::RunFlags {
public:
    using Callbacks = InterpreterCallbacks;

    // The emulated address of the program image's first line record.
    static constexpr int PROGRAM_RAM_BASE = 257;
    // Line numbers are stored in 16 bits, in the image as in .bas files.
    static constexpr long long MAX_LINE_NUMBER = 65535;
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

    // Ends a run or a listing, from any thread. It only requests: it sets
    // the flags the run thread reads between steps (external_interrupt,
    // termination_reason "interrupted", _is_running false, cont_is_possible
    // true) and sets pause_event; the run thread then closes the open THEN
    // context and forgets its resume position in _honour_stop_request.
    void stop();

    // INP: the value of a port. The port is reduced to 0-65535 (-1 is $FFFF).
    // The power strobe $B8-$BF raises BasicShutdown.
    int _inp_port(long long port) override;

    // A copy of program_lines, for threads other than the interpreter's.
    std::map<long long, VontraBasicLine> program_lines_snapshot() const;

    // --- Program store ---
    // Installs a program (of two lines with one number the later stays;
    // lines without a number are skipped), gathers its DATA constants and
    // writes its image from PROGRAM_RAM_BASE. The image writer's errors
    // propagate, with the new program already in place.
    void load_program(const std::vector<VontraBasicLine>& lines);
    // The complete .bas file: a copy of the image while it is valid, else
    // the lines tokenised afresh.
    Bytes serialize_program() const;
    // The ascending line numbers of program_lines. Kept in step with it by
    // every method that changes program_lines (code that changes it must go
    // through them); a run takes it at its start.
    const std::vector<long long>& sorted_line_numbers() const { return _sorted_line_numbers; }
    // The index of a line number in sorted_line_numbers(), or none.
    std::optional<long long> _line_index_of(long long line_number) const {
        return _line_index_in(_sorted_line_numbers, line_number);
    }

    // The deepest GOSUB nesting; one more fails with a BASIC error.
    static constexpr size_t MAX_GOSUB_DEPTH = 10000;
    // The most FOR records at once; one more fails with a BASIC error.
    static constexpr size_t MAX_FOR_DEPTH = 10000;
    static constexpr long long TAB_ZONE_WIDTH = 8;
    // The most blanks one SPC or TAB may ask for.
    static constexpr long long MAX_SPACING = 65535;

    // --- Runs (run_loop.cpp) ---
    // A program run on the calling thread, from current_line_idx until the
    // program ends, fails without ON ERROR or is stopped. Reports the start
    // (true) and, exactly once, the end (false, reason) through
    // set_running_state_callback. Never raises. A stop made after the run
    // was asked for (after reset or the typed CONT, GOTO or GOSUB) but
    // before this call still ends it, before its first step.
    void _run_execution_loop();
    // CONT: clears cont_is_possible and termination_reason and runs the
    // loop again from current_line_idx (and the saved statement position).
    void resume_execution();
    // reset, load_program, current_line_idx 0, then a run on this thread.
    void run_program(const std::vector<VontraBasicLine>& lines);
    // The pacing of runs (unpaced for benchmarks).
    RunPacer run_pacer;
    // Whether the statements of a run evaluate their expressions by the
    // forms compiled once per prepared line; off, every evaluation reads
    // the tokens (the two must agree; tests compare them).
    bool compile_expressions = true;

    // --- Direct mode (direct_mode.cpp) ---
    // A line typed in the interactive mode: a numbered line is stored (a
    // bare number deletes), anything else runs at once. Errors are shown,
    // not raised, except BasicShutdown and the image writer's errors of line
    // entry.
    void run_command(std::string_view command_str);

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

    // --- State (interpreter_state.h), by group ---
    // The stored program and the run's place in it.
    using ProgramStore::program_lines;
    mutable std::mutex program_lines_lock;
    using ProgramStore::current_line_idx;
    using ProgramStore::data_pointer;
    using ProgramStore::data_values;
    // Variables and functions.
    using Variables::array_vars;
    using Variables::last_rnd_value;
    using Variables::scalar_vars;
    using Variables::user_functions;
    // Control stacks.
    using ControlStacks::for_loop_stack;
    using ControlStacks::last_jump_from_next;
    using ControlStacks::on_error_goto_line;
    using ControlStacks::resume_from_cmd_index;
    using ControlStacks::return_stack;
    using ControlStacks::then_context;
    using ControlStacks::then_context_stack;
    // Print state.
    using PrintState::current_lprint_col;
    using PrintState::current_print_col;
    using PrintState::current_print_row;
    using PrintState::cursor_was_set;
    using PrintState::output_mode;
    using PrintState::pending_lprint_separator;
    using PrintState::pending_print_separator;
    using PrintState::pitch_period;
    // Sound and machine.
    using MachineState::port_state;
    using MachineState::sound_length;
    using MachineState::sound_shape;
    // Run flags (any thread).
    using RunFlags::cont_is_possible;
    using RunFlags::external_interrupt;
    using RunFlags::termination_reason;
    // The two running flags:
    // - _is_running is the interpreter's own: true while it runs a program
    //   or a typed command; the run loop goes on while it is set, and stop()
    //   clears it. The front end reads it to know whether a run goes on.
    // - is_running is the front end's: it sets it true just before it
    //   starts a program run, and END sets it false. The run loop reads it
    //   only to decide whether a start past the last line is reported.
    //   Neither reset touches it.
    using RunFlags::_is_running;
    std::atomic<bool> is_running{false};

    // --- Kept by both resets ---
    VontraThermal thermal_sensor;
    // Where SAVE writes; the working folder when empty (any thread). Set by
    // the front end.
    Shared<std::string> programs_folder;
    // The local clock the ports read (the host's when empty); tests set it.
    LocalClock local_clock;

private:
    template <typename Interpreter>
    friend class testing::InterpreterInternals;

    // A state group of this interpreter, for the resets.
    template <typename Group>
    Group& group() {
        return *this;
    }

    // RUN inside a program: clears variables and stacks, keeps the program,
    // DEF FN definitions, DATA list, output mode, sound settings and ports.
    void _soft_reset();
    // Carries out a pending stop request on the interpreter's own thread: the
    // run loop calls it between steps and when the run ends, direct mode when
    // its command ends. True when there was one.
    bool _honour_stop_request() {
        // Asked after every step: a plain read first, the rest only when a
        // request is there.
        return _stop_requested.load(std::memory_order_relaxed) && _take_stop_request();
    }
    bool _take_stop_request();
    // Drops a stop request without carrying it out: it was made before the
    // run or command now starting was asked for (reset, a typed command).
    void _forget_stop_request();
    // OUT: writes a byte (value reduced to 0-255) to a port. The power strobe
    // $B8-$BF raises BasicShutdown and stores nothing.
    void _out_port(long long port, long long value);

    // --- Program store and program image ---
    // A typed numbered line: stores it (deletes the line when it has no
    // tokens) and rewrites the image. DATA constants are not gathered again.
    // A line numbered above MAX_LINE_NUMBER is refused with a value error.
    void _enter_program_line(const VontraBasicLine& line);
    // Writes the image of program_lines into memory, whole: each record is
    // the next address, the line number, the line's bytes (its raw_line when
    // set) and 0x00, then the end marker 00 00. A value error when it does
    // not fit below 65536 (nothing is written then). An empty program writes
    // nothing and leaves no valid image.
    void _sync_program_to_memory_map();
    // After a line entry: the image with the record of `number` stored,
    // replaced or removed, written from that record on. False when the
    // image must be written whole instead (the memory changed since the
    // last write, or there is no image yet); a value error when it would
    // not fit below 65536 (the memory is left as it was).
    bool _rewrite_image_record(long long number);
    void _forget_program_image();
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

    // --- DATA statements ---
    // Appends the DATA constants of program_lines, in line order, to data_values.
    void _preprocess_data_statements();
    // The constants of one DATA statement (the tokens after DATA): each a
    // double, or a text (a quoted one without its quotes).
    static std::vector<Value> _parse_data_constants(const TokenList& tokens);
    // Splits a line's tokens into statements at ":" tokens; a REM takes the
    // rest of the line.
    static std::vector<TokenList> _split_commands_by_colon(const TokenList& tokens);

    // --- Statement splitting and line dispatch (statement_split.cpp, line_dispatch.cpp) ---
    // The statements of a line that runs: cut at ":" tokens (and at text
    // tokens ending in ":"), blank tokens skipped; REM and IF take the rest
    // of the line as they are, except as items of a DATA statement.
    static std::vector<TokenList> _split_line_into_commands(TokenSpan tokens);
    // The parts of a list between `delimiter` tokens at parenthesis depth 0;
    // empty parts are dropped. The parts are views into `tokens`.
    static std::vector<TokenSpan> _split_args_by_delimiter(TokenSpan tokens, std::string_view delimiter);
    // Runs the statements of one line, from where a NEXT, a RETURN, a STOP
    // or direct mode says, until one jumps or opens a THEN/ELSE context.
    // True (the jump flag) when a statement moved current_line_idx or left
    // then_context set. Statement errors pass through.
    bool _execute_single_line_commands(const VontraBasicLine& line_obj,
                                       const std::vector<long long>& sorted_line_numbers);
    // A statement run on its own (`tokens`, the whole statement), looked up
    // in the statement table (statement_table.cpp) among the standard rows:
    // PRINT, POKE, INPUT and the rest. Any other word is an unknown command.
    bool _handle_standard_command(TokenSpan tokens, const VontraBasicLine& line_obj, long long cmd_index);

    // The handler the statement table gives a statement (chosen by its
    // first word; an assignment without LET; an unknown command). Lines are
    // prepared with it, so running a statement compares no words.
    static StatementHandler _statement_handler(TokenSpan statement);
    // The row of a statement word (upper case), or null.
    static const StatementRow* _statement_row(std::string_view word);
    // A message for the console: message_callback(text), or without it
    // output_callback(text) with a line end.
    void _output_text(const std::string& text);
    // The prepared form of a stored line (split once per program version),
    // by its index in _sorted_line_numbers, or null. The pointer is good
    // until the next call: only a new program
    // version drops prepared lines, and only this call notices one.
    const std::shared_ptr<const PreparedLine>* _prepared_line(std::size_t line_index) {
        if (_prepared_version == _program_version && line_index < _prepared_lines.size() &&
            _prepared_lines[line_index])
            return &_prepared_lines[line_index];
        return _prepare_line_at(line_index);
    }
    const std::shared_ptr<const PreparedLine>* _prepare_line_at(std::size_t line_index);
    static std::shared_ptr<const PreparedLine> _prepare_line(const VontraBasicLine& line);
    // The index of a line number in sorted line numbers, or none.
    static std::optional<long long> _line_index_in(const std::vector<long long>& sorted_line_numbers,
                                                   long long line_number);
    // _line_index_in through `cache`, which holds while the program's lines
    // stay as they are.
    // The plan of a GOTO or GOSUB (null: none is kept).
    JumpPlan* _jump_plan(TokenSpan statement, const StatementSite& site);
    // The line number a GOTO or GOSUB plan's target gives.
    long long _planned_target(JumpPlan& plan);
    std::optional<long long> _cached_line_index(JumpCache& cache, const std::vector<long long>& sorted_line_numbers,
                                                long long line_number) {
        if (cache.lines == &sorted_line_numbers && cache.lines == &_sorted_line_numbers &&
            cache.version == _program_version && cache.target == line_number)
            return cache.index;
        return _find_line_index(cache, sorted_line_numbers, line_number);
    }
    std::optional<long long> _find_line_index(JumpCache& cache, const std::vector<long long>& sorted_line_numbers,
                                              long long line_number);

    // The value of `tokens` as _eval_expr_from_tokens gives it, by the
    // compiled form that `line` keeps for these tokens (made on first use)
    // when they have one. Only tokens inside the line's own statements have
    // one (the forms are kept by the tokens' address, which a list made for
    // the moment would give to another); a null line has none (a statement
    // run on its own).
    Value _eval_at(const PreparedLine* line, TokenSpan tokens);
    // An operand of the statement running through _statement_with_operands,
    // through the forms of its line.
    Value _eval_operand(TokenSpan tokens) { return _eval_at(_operand_line, tokens); }
    const CompiledExpression* _compiled_form(const PreparedLine& line, TokenSpan tokens, bool condition);
    // An expression of a plan: its tokens with the compiled form `line`
    // keeps for them (none when expressions are not compiled).
    PlannedExpression _planned(const PreparedLine& line, TokenSpan tokens);
    Value _eval_planned(const PlannedExpression& expression);
    // The plan of the statement at `site` (statement_plans.h), made by
    // `make` when it first runs; null when expressions are not compiled or
    // the statement belongs to no prepared line (the handler then reads its
    // tokens as they are).
    template <typename Plan, typename Make>
    Plan* _statement_plan(const StatementSite& site, Make&& make) {
        if (!compile_expressions || !site.statement || !site.line) return nullptr;
        std::shared_ptr<void>& plan = site.statement->plan;
        if (!plan) plan = std::make_shared<Plan>(make());
        return static_cast<Plan*>(plan.get());
    }
    // The stored value of `key` through `place`, taken afresh when the
    // variables have changed epoch; set() otherwise.
    void _store_scalar(const std::string& key, VariablePlace& place, Value value);

    // --- IF/THEN/ELSE and the THEN context (stmt_if.cpp) ---
    // Decides an IF and either jumps to a line or opens a THEN context with
    // the statements it chose. True when it did either. `line` owns the
    // tokens (the prepared line the IF belongs to).
    // `plan`: what _if_plan found in `if_tokens`; read from them when null.
    bool _execute_if_statement(TokenSpan if_tokens, const std::shared_ptr<const PreparedLine>& line,
                               const std::vector<long long>& sorted_line_numbers, IfPlan* plan = nullptr);
    // The same with the plan found; `kept`: the plan stays with the
    // statement, and so may keep what it finds.
    bool _execute_if_plan(IfPlan& plan, bool kept, const std::shared_ptr<const PreparedLine>& line,
                          const std::vector<long long>& sorted_line_numbers);
    // Where an IF's condition and its two parts are.
    static IfPlan _if_plan(TokenSpan if_tokens);
    // The first ELSE that belongs to no IF inside `tokens`.
    static std::optional<size_t> _find_own_else_index(TokenSpan tokens);
    // Runs the next statement of the open THEN context (closing it when it
    // has none left). True when that statement moved execution elsewhere.
    bool _execute_next_then_command(const std::vector<long long>& sorted_line_numbers);

    // --- Jumps and program control (stmt_control.cpp) ---
    // GOTO, RETURN, ON, END, STOP, RUN, NEW, SYSTEM and NEXT, looked up in
    // the statement table; false for any other word. True when execution
    // moved. `cmd_index` is the statement's index in its line, or -1 inside
    // a THEN context (ON ... GOSUB records the one or the other).
    bool _handle_jump_command(TokenSpan tokens, const std::vector<long long>& sorted_line_numbers,
                              long long cmd_index = -1);
    void _push_gosub_record(GosubRecord record);
    // A jump: the run goes on at the line at `line_index`, outside every
    // THEN context.
    [[gnu::always_inline]] void _jump_to_line_index(long long line_index) {
        current_line_idx.store(line_index, std::memory_order_release);
        then_context.reset();
        then_context_stack.clear();
    }
    // Waits for an event a statement queued with its message; a stop
    // request ends the wait early. True when the event was set.
    bool _wait_unless_stopped(Event& event);

    // --- FOR loops and DEF FN (stmt_for.cpp) ---
    // `plan`: what _for_plan found in `tokens`; read from them when null.
    void _handle_for_loop(TokenSpan tokens, const VontraBasicLine& line_obj, long long cmd_index, bool in_context,
                          const ForPlan* plan = nullptr);
    // The parts of a FOR statement, with their compiled forms when `line`
    // (which owns the tokens) is given.
    ForPlan _for_plan(TokenSpan tokens, const PreparedLine* line);
    // The variables a NEXT names (`args`: the tokens after NEXT).
    static NextPlan _next_plan(TokenSpan args);
    // `tokens`: the statement without DEF.
    void _handle_def_fn(TokenSpan tokens);

    // --- Assignment (stmt_assign.cpp) ---
    // `tokens`: the statement without LET; `line` owns them, or is null.
    void _handle_assignment(TokenSpan tokens, const PreparedLine* line = nullptr);
    // Notes `var_key` as the lengthened string variable when `new_value`
    // is a longer text than its current value; call it before the store.
    void _track_string_var_extension(const std::string& var_key, const Value& new_value);
    // `T$ = T$ + term`: the term appended where T$'s text is stored, with
    // the results, errors and notes of the whole evaluation. False (nothing
    // done) for any other right side, or when T$ holds no text yet.
    bool _assign_by_appending(const std::string& key, TokenSpan right);
    // Whether the right side has the shape _assign_by_appending takes.
    static bool _appends_to_itself(const std::string& key, TokenSpan right);
    // An assignment by its plan (the statement's tokens read once).
    void _assign_by_plan(AssignmentPlan& plan);
    // The same for what is not a number replacing a number.
    void _assign_by_plan_in_full(AssignmentPlan& plan);
    // An assignment (`tokens` without LET) at `site`: by its plan when it
    // has one.
    void _assignment_at(TokenSpan tokens, const StatementSite& site);

    // --- PRINT and LPRINT (stmt_print.cpp) ---
    // An item of a PRINT list: a separator ("," or ";") or an expression.
    struct PrintPart {
        char separator = 0;  // 0 for a segment
        TokenSpan segment;
    };
    static std::vector<PrintPart> _parse_print_args(TokenSpan args_tokens_list);
    // PRINT, ? and SAY.
    void _execute_print_command(TokenSpan args);
    void _execute_lprint_command(TokenSpan args);
    // The text PRINT gives a value: numbers with their sign blank.
    static std::string _print_text(const Value& value);

    // --- Direct mode (direct_mode.cpp) ---
    void _run_direct_command(const VontraBasicLine& line);

    // --- LIST, LLIST and EDIT (stmt_list.cpp) ---
    // LIST [n]: the lines from n (or the first) through output_callback,
    // one at a time; a stop request ends the listing between lines.
    void _execute_list_command(TokenSpan args);
    // LLIST [n]: the same lines to the printer buffer.
    void _execute_llist_command(TokenSpan args);
    // EDIT n: the line's text to the front end's input line.
    void _execute_edit_command(TokenSpan args);
    // When no line is held: the editor's program through
    // sync_program_from_editor_callback, its errors ignored.
    void _sync_program_from_editor_if_empty();
    // The numbers of the lines LIST or LLIST shows, ascending: the lines at
    // or after the start line (the value of the whole argument list as an
    // integer), or all lines without arguments; the editor's program when
    // the interpreter holds none, with a POKE-changed image folded back
    // first. Clears the stop flags when there is something to list.
    std::vector<long long> _lines_to_list(TokenSpan args, bool for_printer);

    // --- RENUM (stmt_renum.cpp) ---
    // RENUM [start] [, step]: new line numbers and the jump targets that
    // name them. Nothing changes unless every new number fits.
    void _execute_renum_command(TokenSpan args);
    // A line's tokens with the targets of GOTO, GOSUB, THEN, ELSE and the
    // target list of ON ... GOTO/GOSUB looked up in `new_numbers` (old
    // number -> new number); a target that names no line keeps its number.
    static TokenList _retokenize_with_remap(const TokenList& tokens, const std::map<long long, long long>& new_numbers);

    // --- SAVE, LOAD and DIR (stmt_files.cpp) ---
    // SAVE "name" | SAVE expression: the program as a .bas file, or as text
    // when the name ends in .txt, inside the programs folder.
    void _execute_save_command(TokenSpan args);
    // LOAD "name" | LOAD ?: hands the name (or the program chooser) to the
    // front end.
    void _execute_load_command(TokenSpan args);
    // DIR: the front end's program chooser.
    void _execute_dir_command(TokenSpan args);

    // --- Machine statements (stmt_machine.cpp) ---
    // Each gets the tokens after its statement word.
    void _execute_off_command(TokenSpan args);
    void _execute_cursor_command(TokenSpan args);
    void _execute_poke_command(TokenSpan args);
    void _execute_out_command(TokenSpan args);
    void _execute_clear_command(TokenSpan args);
    void _execute_pitch_command(TokenSpan args);
    void _execute_randomize_command(TokenSpan args);
    void _execute_erase_command(TokenSpan args);
    void _execute_mode_command(TokenSpan args);
    // KEY$ as a statement: takes the pending key and drops it.
    void _execute_key_command(TokenSpan args);

    // --- Sound statements (stmt_sound.cpp) ---
    // Each queues its request and waits until the sound worker has finished
    // it (or the run is stopped); parameter errors are printed, not raised.
    void _execute_click_command(TokenSpan args);
    void _execute_beep_command(TokenSpan args);
    void _execute_sound_command(TokenSpan args);
    // Puts a request on the sound queue (when there is one) and waits until
    // the worker has finished it. The worker sets the event when the sound
    // has ended; a stop request lets the program go before that.
    template <typename Request>
    void _queue_sound_and_wait(Request request);

    // --- DATA, READ, RESTORE, INPUT and DIM (stmt_data.cpp) ---
    void _execute_restore_command(TokenSpan args);
    void _execute_read_command(TokenSpan args);
    void _execute_input_command(TokenSpan args);
    void _execute_dim_command(TokenSpan args);
    // The array named `name` (variable key `key`); one used before DIM is
    // created with the bound 10 in each of `dimensions` dimensions.
    BasicArray& _auto_dimensioned_array(const std::string& name, const std::string& key, size_t dimensions);
    // Index expressions split at top-level commas, each converted to an integer.
    std::vector<long long> _eval_indices(TokenSpan index_tokens, const PreparedLine* line = nullptr);

    // --- Helpers of the program store, runs and PRINT ---
    void _replace_program_lines(std::map<long long, VontraBasicLine> lines);
    void _collect_data_again();
    // After every change of program_lines: new line numbers, new version.
    void _program_lines_changed();
    // Runs statement `index` of a prepared line; true when it jumped or
    // opened a THEN context, which ends the line.
    bool _run_line_statement(const std::shared_ptr<const PreparedLine>& prepared,
                             const std::vector<long long>& sorted_line_numbers, long long index) {
        const PreparedStatement& statement = prepared->statements[static_cast<size_t>(index)];
        if (statement.tokens.empty()) return false;
        return (this->*statement.handler)(statement.tokens,
                                          StatementSite{prepared, sorted_line_numbers, index, false, &statement}) ||
               then_context;
    }
    bool _execute_prepared_line(const std::shared_ptr<const PreparedLine>& prepared,
                                const std::vector<long long>& sorted_line_numbers);
    // One step of a run; false when it ended the chunk (an error, power-off).
    bool _run_step(const std::vector<long long>& lines);
    void _handle_run_error(const std::exception& error, bool then_step, const std::vector<long long>& lines);
    void _report_run_end();
    // The text of one PRINT or LPRINT statement; advances `column` and sets
    // `ending` to the separator that ended it (none: the line ends).
    std::string _format_print_line(TokenSpan args, long long& column, const std::optional<char>& pending,
                                   std::optional<char>& ending);
    // REM and DATA: nothing to do when they run.
    void _execute_nothing(TokenSpan args);

    // --- The rows of the statement table ---
    // Each gets the whole statement and where it runs, and says whether it
    // jumped (statement_table.cpp lists them by word).
    bool _statement_if(TokenSpan statement, const StatementSite& site);
    bool _statement_for(TokenSpan statement, const StatementSite& site);
    bool _statement_def(TokenSpan statement, const StatementSite& site);
    bool _statement_gosub(TokenSpan statement, const StatementSite& site);
    bool _statement_let(TokenSpan statement, const StatementSite& site);
    bool _statement_goto(TokenSpan statement, const StatementSite& site);
    bool _statement_return(TokenSpan statement, const StatementSite& site);
    bool _statement_on(TokenSpan statement, const StatementSite& site);
    bool _statement_end(TokenSpan statement, const StatementSite& site);
    bool _statement_stop(TokenSpan statement, const StatementSite& site);
    bool _statement_run(TokenSpan statement, const StatementSite& site);
    bool _statement_new(TokenSpan statement, const StatementSite& site);
    bool _statement_system(TokenSpan statement, const StatementSite& site);
    bool _statement_next(TokenSpan statement, const StatementSite& site);
    // A statement whose first word is a variable: an assignment without LET.
    bool _statement_assignment(TokenSpan statement, const StatementSite& site);
    // A word that names no statement: fails with "Unknown command".
    bool _statement_unknown(TokenSpan statement, const StatementSite& site);
    // The row of a statement that needs only the tokens after its word and
    // never jumps.
    template <void (VontraInterpreter::*Execute)(TokenSpan args)>
    bool _statement_with_args(TokenSpan statement, const StatementSite& site);
    // The same for a statement whose operands _eval_operand reads, with the
    // forms of the line it runs in; not for one that may change the program.
    template <void (VontraInterpreter::*Execute)(TokenSpan args)>
    bool _statement_with_operands(TokenSpan statement, const StatementSite& site);
    // The GOSUB record of a GOSUB or ON ... GOSUB at `site`: the line
    // position after the statement, or the advanced THEN context.
    void _push_gosub_return(const StatementSite& site);
    // A line's statements made ready to run (split, handlers looked up);
    // blank tokens dropped when `drop_blanks`.
    static PreparedLine::Statements _prepare_statements(TokenSpan tokens, bool drop_blanks);
    // The statements of a THEN/ELSE part that `line` holds, prepared once.
    static std::shared_ptr<const PreparedLine::Statements> _chosen_statements(const PreparedLine& line,
                                                                              TokenSpan chosen);

    std::vector<long long> _sorted_line_numbers;
    std::uint64_t _program_version = 0;
    std::uint64_t _prepared_version = 0;
    // By line index, for the program version _prepared_version.
    std::vector<std::shared_ptr<const PreparedLine>> _prepared_lines;
    // The line of the statement running through _statement_with_operands;
    // none outside one (a typed command, a statement of another kind).
    const PreparedLine* _operand_line = nullptr;

    std::atomic<bool> _stop_requested{false};
};

}  // namespace vontra
