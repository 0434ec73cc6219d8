#include "basic/interpreter.h"

#include "basic/errors.h"
#include "basic/memory_map.h"
#include "lang/lang.h"

namespace vontra {

std::optional<std::string> termination_reason_text(TerminationReason reason) {
    switch (reason) {
        case TerminationReason::ENDED: return "ended";
        case TerminationReason::ERROR: return "error";
        case TerminationReason::INTERRUPTED: return "interrupted";
        case TerminationReason::NEW: return "new";
        case TerminationReason::NONE: break;
    }
    return std::nullopt;
}

VontraInterpreter::VontraInterpreter(Callbacks callbacks) : InterpreterCallbacks(std::move(callbacks)) {}

// A reset names in its designated initializers only the fields it keeps;
// every other field of the group gets its initial value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

void VontraInterpreter::reset() {
    {
        std::lock_guard<std::mutex> lock(program_lines_lock);
        group<ProgramStore>() = {};
    }
    _program_lines_changed();
    group<Variables>() = {};
    group<ControlStacks>() = {};
    // CURSOR's mark stays for the next PRINT.
    group<PrintState>() = {.cursor_was_set = cursor_was_set};
    group<MachineState>() = {};
    group<RunFlags>() = {};
    // A stop that arrived before this reset belongs to the run it replaces.
    _forget_stop_request();
}

void VontraInterpreter::_soft_reset() {
    // The program and its DATA list stay; READ starts again from the first
    // constant.
    data_pointer = 0;
    group<Variables>() = {.user_functions = std::move(user_functions)};
    // The positions the line dispatcher consumes next stay.
    group<ControlStacks>() = {.last_jump_from_next = last_jump_from_next,
                              .resume_from_cmd_index = resume_from_cmd_index};
    group<PrintState>() = {.cursor_was_set = cursor_was_set, .output_mode = output_mode.load()};
    // The sound settings and the ports stay (MachineState), and of the run
    // flags only CONT's changes.
    cont_is_possible = false;
}

#pragma GCC diagnostic pop

void VontraInterpreter::stop() {
    // external_interrupt comes first: a run that is only starting tests it
    // after it has marked itself running, so a stop made meanwhile is seen
    // either there or through _is_running (see _run_execution_loop).
    external_interrupt = true;
    termination_reason = TerminationReason::INTERRUPTED;
    _is_running = false;
    cont_is_possible = true;
    _stop_requested = true;
    if (pause_event) pause_event->set();
}

void VontraInterpreter::_forget_stop_request() {
    external_interrupt = false;
    _stop_requested = false;
}

bool VontraInterpreter::_take_stop_request() {
    if (!_stop_requested.exchange(false)) return false;
    external_interrupt = false;
    then_context.reset();
    then_context_stack.clear();
    last_jump_from_next = false;
    resume_from_cmd_index.reset();
    return true;
}

std::map<long long, VontraBasicLine> VontraInterpreter::program_lines_snapshot() const {
    std::lock_guard<std::mutex> lock(program_lines_lock);
    return program_lines;
}

// --- Ports ---

namespace {

[[noreturn]] void power_off() { throw BasicShutdown(_("System shutdown via power strobe port $B8.")); }

}  // namespace

int VontraInterpreter::_inp_port(long long raw_port) {
    const int port = ports::reduce_port(raw_port);
    if (ports::is_power_strobe(port)) power_off();
    if (port == ports::RTC_100TH) {
        _rtc_latch = ports::rtc_registers(read_clock(local_clock));
        return (*_rtc_latch)[0];
    }
    if (port > ports::RTC_FIRST && port <= ports::RTC_LAST) {
        // A byte OUT wrote overrides the clock until the next full reset.
        if (auto it = port_state.find(port); it != port_state.end()) return it->second;
        const int index = port - ports::RTC_FIRST;
        if (_rtc_latch) return (*_rtc_latch)[index];
        return ports::rtc_registers(read_clock(local_clock))[index];
    }
    if (port == ports::RTC_STATUS) return 0;
    if (ports::is_keyboard_row(port)) return inp_keyboard_callback ? inp_keyboard_callback(port) : 0;
    if (port >= ports::INPUT_BUFFER_FIRST && port <= ports::INPUT_BUFFER_LAST) return 0;
    // Every other port, the clock RAM $190-$197 among them, reads back what
    // was stored.
    auto it = port_state.find(port);
    return it == port_state.end() ? 0 : it->second;
}

void VontraInterpreter::_out_port(long long raw_port, long long value) {
    const int port = ports::reduce_port(raw_port);
    const int byte = ports::reduce_byte(value);
    if (ports::is_power_strobe(port)) power_off();
    port_state[port] = byte;
}

// --- The evaluators' view ---

std::string VontraInterpreter::context_read_key() { return key_callback ? key_callback() : std::string(); }

int VontraInterpreter::context_peek(long long address) {
    if (!memory_map) throw RuntimeError(_("The emulated memory is not available."));
    return memory_map->peek(address);
}

std::tm VontraInterpreter::context_local_time() {
    const LocalDateTime now = read_clock(local_clock);
    std::tm t{};
    t.tm_year = now.year - 1900;
    t.tm_mon = now.month - 1;
    t.tm_mday = now.day;
    t.tm_hour = now.hour;
    t.tm_min = now.minute;
    t.tm_sec = now.second;
    t.tm_wday = (now.weekday + 1) % 7;  // tm counts from Sunday
    return t;
}

}  // namespace vontra
