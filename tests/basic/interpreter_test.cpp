/*
 * Checks the interpreter's initial values, what its two resets put back, how a stop request
 * crosses threads, and how ports are stored, read and acted on. The reset tests rest on a pair
 * that must stay in step: dirty() moves the listed attributes off their initial values, and
 * attributes() says how to recognise those values and which reset restores them. Some members are
 * reached through internals(). The latch test replaces local_clock with a variable it moves by
 * hand, so its readings are exact, while the range test reads the host's clock.
 */
#include "basic/interpreter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "basic/errors.h"
#include "basic/memory_map.h"
#include "tests/support/interpreter_internals.h"
#include "tests/support/recording_front_end.h"
#include "tests/support/temp_dir.h"

using vontra::BasicArray;
using vontra::LocalDateTime;
using vontra::TerminationReason;
using vontra::Value;
using vontra::VontraBasicLine;
using vontra::VontraInterpreter;
using vontra::testing::RecordingFrontEnd;
using vontra::testing::internals;

namespace {

// Gives every attribute a value other than its initial one.
void dirty(VontraInterpreter& in) {
    // Each assignment here must make the matching is_initial test in attributes() false. Otherwise
    // a row that expects the attribute to survive a reset fails, and a row that expects it to be
    // cleared passes without proving anything.
    in.program_lines[10] = VontraBasicLine(10, {std::string("END")});
    in.current_line_idx = 3;
    internals(in).program_ram_valid() = true;
    internals(in).program_ram_dirty() = true;
    internals(in).program_ram_end_exclusive() = 265;
    in.data_values.push_back(1.0);
    in.data_pointer = 1;
    in.scalar_vars.set("A", 1.0);
    in.array_vars.emplace("B", BasicArray({2}));
    in.user_functions["FNA"] = {"X", {std::string("X")}};
    in.last_rnd_value = 0.5;
    internals(in).last_extended_string_var_name() = "A$";
    in.return_stack.push_back(vontra::GosubLinePosition{1, 2, 0});
    in.for_loop_stack.push_back(vontra::ForRecord{});
    in.then_context = vontra::ThenContext{};
    in.then_context_stack.push_back(vontra::ThenContext{});
    in.last_jump_from_next = true;
    in.resume_from_cmd_index = 2;
    in.on_error_goto_line = 100;
    // Not the same field as is_running, set at the end of this function: reset() clears this one
    // and leaves the other alone.
    in._is_running = true;
    in.cont_is_possible = true;
    in.termination_reason = TerminationReason::ENDED;
    in.external_interrupt = true;
    in.current_print_col = 5;
    in.current_print_row = 6;
    in.cursor_was_set = true;
    in.pending_print_separator = ';';
    in.pending_lprint_separator = ',';
    in.current_lprint_col = 7;
    in.output_mode = 1;
    // This and the next two differ from the initial 56, 4 and 0 that the table expects.
    in.pitch_period = 70;
    in.sound_length = 9;
    in.sound_shape = 3;
    in.port_state[16] = 1;
    // A latch of default registers is enough, since the table only asks whether a latch is
    // present.
    internals(in).rtc_latch() = vontra::ports::RtcRegisters{};
    // A marker rather than a plausible reading: the table names no starting temperature and takes
    // anything but exactly -40.0 as untouched. Both places must use the same number.
    in.thermal_sensor._current_temp_c = -40.0;
    in.programs_folder = std::string("/progs");
    in.is_running = true;
}

// One row of the reset table. A false in a cleared_by column is a requirement too: the attribute
// must then still hold its dirty value after that reset.
struct Attribute {
    const char* name;
    std::function<bool(const VontraInterpreter&)> is_initial;
    bool cleared_by_reset;
    bool cleared_by_soft_reset;
};

// The two resets' columns: which attributes each one puts back.
const std::vector<Attribute>& attributes() {
    // Built once, on the first call. A new attribute needs a row here and an assignment in
    // dirty(). The names are used only in failure messages.
    static const std::vector<Attribute> table = {
        {"program_lines", [](const auto& i) { return i.program_lines.empty(); }, true, false},
        {"current_line_idx", [](const auto& i) { return i.current_line_idx == 0; }, true, false},
        {"_program_ram_valid", [](const auto& i) { return !internals(i).program_ram_valid(); }, true, false},
        {"_program_ram_dirty", [](const auto& i) { return !internals(i).program_ram_dirty(); }, true, false},
        {"_program_ram_end_exclusive", [](const auto& i) { return !internals(i).program_ram_end_exclusive(); }, true, false},
        {"data_values", [](const auto& i) { return i.data_values.empty(); }, true, false},
        {"data_pointer", [](const auto& i) { return i.data_pointer == 0; }, true, true},
        {"scalar_vars", [](const auto& i) { return i.scalar_vars.empty(); }, true, true},
        {"array_vars", [](const auto& i) { return i.array_vars.empty(); }, true, true},
        {"user_functions", [](const auto& i) { return i.user_functions.empty(); }, true, false},
        {"last_rnd_value", [](const auto& i) { return !i.last_rnd_value; }, true, true},
        {"_last_extended_string_var_name", [](const auto& i) { return !internals(i).last_extended_string_var_name(); }, true,
         true},
        {"return_stack", [](const auto& i) { return i.return_stack.empty(); }, true, true},
        {"for_loop_stack", [](const auto& i) { return i.for_loop_stack.empty(); }, true, true},
        {"then_context", [](const auto& i) { return !i.then_context; }, true, true},
        {"then_context_stack", [](const auto& i) { return i.then_context_stack.empty(); }, true, true},
        {"last_jump_from_next", [](const auto& i) { return !i.last_jump_from_next; }, true, false},
        {"resume_from_cmd_index", [](const auto& i) { return !i.resume_from_cmd_index; }, true, false},
        {"on_error_goto_line", [](const auto& i) { return !i.on_error_goto_line; }, true, true},
        {"_is_running", [](const auto& i) { return !i._is_running; }, true, false},
        {"cont_is_possible", [](const auto& i) { return !i.cont_is_possible; }, true, true},
        {"termination_reason", [](const auto& i) { return i.termination_reason == TerminationReason::NONE; }, true,
         false},
        {"external_interrupt", [](const auto& i) { return !i.external_interrupt; }, true, false},
        {"current_print_col", [](const auto& i) { return i.current_print_col == 0; }, true, true},
        {"current_print_row", [](const auto& i) { return i.current_print_row == 0; }, true, true},
        {"cursor_was_set", [](const auto& i) { return !i.cursor_was_set; }, false, false},
        {"pending_print_separator", [](const auto& i) { return !i.pending_print_separator; }, true, true},
        {"pending_lprint_separator", [](const auto& i) { return !i.pending_lprint_separator; }, true, true},
        {"current_lprint_col", [](const auto& i) { return i.current_lprint_col == 0; }, true, true},
        {"output_mode", [](const auto& i) { return i.output_mode == 0; }, true, false},
        {"pitch_period", [](const auto& i) { return i.pitch_period == 56; }, true, true},
        {"sound_length", [](const auto& i) { return i.sound_length == 4; }, true, false},
        {"sound_shape", [](const auto& i) { return i.sound_shape == 0; }, true, false},
        {"port_state", [](const auto& i) { return i.port_state.empty(); }, true, false},
        {"_rtc_latch", [](const auto& i) { return !internals(i).rtc_latch(); }, true, false},
        {"thermal_sensor", [](const auto& i) { return i.thermal_sensor._current_temp_c != -40.0; }, false, false},
        {"programs_folder", [](const auto& i) { return i.programs_folder.load().empty(); }, false, false},
        {"is_running", [](const auto& i) { return !i.is_running; }, false, false},
    };
    return table;
}

LocalDateTime moment(int hour, int minute, int second, int micro) {
    LocalDateTime t;
    t.year = 2024;
    t.month = 3;
    t.day = 15;
    // Weekdays count from Monday as 0, so Friday is 4, the value the weekday register 0x97 is
    // expected to give.
    t.weekday = 4;  // Friday
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    t.microsecond = micro;
    return t;
}

std::string shutdown_text(const std::function<void()>& f) {
    // Only BasicShutdown is caught; another exception goes through to the test. The marker text
    // returned when nothing is thrown makes a missing shutdown show up as a plain text mismatch.
    try {
        f();
    } catch (const vontra::BasicShutdown& e) {
        return e.what();
    }
    return "<no shutdown>";
}

}  // namespace

TEST(Interpreter, FreshInstanceStartsAtEveryInitialValue) {
    VontraInterpreter in;
    // No dirty() here: the predicates are tried against a new instance, which also proves that
    // they describe the real starting values used by the reset test.
    for (const auto& a : attributes()) EXPECT_TRUE(a.is_initial(in)) << a.name;
    EXPECT_EQ(VontraInterpreter::PROGRAM_RAM_BASE, 257);
    EXPECT_FALSE(in.output_callback);
    EXPECT_FALSE(in.memory_map);
}

TEST(Interpreter, ResetAndSoftResetFollowTheirTables) {
    // Each pass gets its own dirtied interpreter, so the work of one reset cannot hide a gap in
    // the other.
    for (bool soft : {false, true}) {
        VontraInterpreter in;
        dirty(in);
        if (soft) {
            internals(in).soft_reset();
        } else {
            in.reset();
        }
        for (const auto& a : attributes()) {
            const bool cleared = soft ? a.cleared_by_soft_reset : a.cleared_by_reset;
            // Compares for equality instead of expecting true, so clearing too much fails just as
            // clearing too little does.
            EXPECT_EQ(a.is_initial(in), cleared) << (soft ? "_soft_reset " : "reset ") << a.name;
        }
    }
}

TEST(Interpreter, ResetLeavesMemoryQueuesAndCallbacksAlone) {
    vontra::testing::TempDir dir;
    RecordingFrontEnd front;
    front.memory_map = std::make_shared<vontra::MemoryMap>(dir.file("ram.dat"));
    VontraInterpreter in(front.callbacks());
    front.memory_map->poke(300, 7);
    // A waiting message shows whether a reset empties the queue; its size must still be 1 after
    // both.
    in.tts_queue->put(vontra::msg::INTERRUPT{});
    in.reset();
    internals(in).soft_reset();
    EXPECT_EQ(front.memory_map->peek(300), 7);
    EXPECT_EQ(in.memory_map, front.memory_map);
    EXPECT_EQ(in.tts_queue->size(), 1u);
    EXPECT_TRUE(in.output_callback && in.lprint_callback && in.inp_keyboard_callback && in.pause_event);
    EXPECT_EQ(front.output_texts().size(), 0u) << "the resets call nothing";
}

TEST(Interpreter, StopOnlyRequestsAndTheRunThreadClearsItsOwnState) {
    RecordingFrontEnd front;
    VontraInterpreter in(front.callbacks());
    dirty(in);
    // dirty() has set a termination reason and allowed CONT. Both are put back so that the checks
    // below can only pass if stop() sets them.
    in.termination_reason = TerminationReason::NONE;
    in.cont_is_possible = false;
    // Cleared so that finding the event set afterwards is the work of stop(), which must release a
    // paused run.
    front.pause_event->clear();

    std::thread gui([&] { in.stop(); });
    // The join orders the other thread's writes before the checks, so the plain fields can be read
    // here without a race.
    gui.join();
    EXPECT_TRUE(in.external_interrupt);
    EXPECT_EQ(in.termination_reason, TerminationReason::INTERRUPTED);
    EXPECT_FALSE(in._is_running);
    EXPECT_TRUE(in.cont_is_possible);
    EXPECT_TRUE(front.pause_event->is_set());
    EXPECT_TRUE(in.then_context.has_value()) << "the run thread's state is left to the run thread";
    EXPECT_TRUE(in.resume_from_cmd_index.has_value());

    // Plays the part of the run thread: it finds the request, clears the jump and THEN state that
    // stop() left alone, and reports true. The second call finds no request and reports false.
    EXPECT_TRUE(internals(in).honour_stop_request());
    EXPECT_FALSE(in.then_context);
    EXPECT_TRUE(in.then_context_stack.empty());
    EXPECT_FALSE(in.last_jump_from_next);
    EXPECT_FALSE(in.resume_from_cmd_index);
    EXPECT_FALSE(internals(in).honour_stop_request()) << "a request is carried out once";

    in.stop();
    in.reset();
    // Set after the reset, so that it would vanish if the dropped request were still carried out.
    in.then_context = vontra::ThenContext{};
    EXPECT_FALSE(internals(in).honour_stop_request()) << "reset drops a stop meant for the run it replaces";
    EXPECT_TRUE(in.then_context.has_value());
}

TEST(Interpreter, TerminationReasonTexts) {
    // NONE has no text at all, which is distinct from an empty one.
    EXPECT_EQ(vontra::termination_reason_text(TerminationReason::NONE), std::nullopt);
    EXPECT_EQ(vontra::termination_reason_text(TerminationReason::ENDED), "ended");
    EXPECT_EQ(vontra::termination_reason_text(TerminationReason::ERROR), "error");
    EXPECT_EQ(vontra::termination_reason_text(TerminationReason::INTERRUPTED), "interrupted");
    EXPECT_EQ(vontra::termination_reason_text(TerminationReason::NEW), "new");
}

TEST(Ports, StoredPortsReduceNumbersAndValues) {
    VontraInterpreter in;
    // Values keep their low 8 bits, so 300 is stored as 300 - 256 = 44. Port numbers keep their
    // low 16, so 0x10300 below is port 0x300 again.
    internals(in).out_port(0x300, 300);
    EXPECT_EQ(in._inp_port(0x300), 44);
    EXPECT_EQ(in._inp_port(0x10300), 44);
    // Negative numbers wrap the same way: port -1 becomes 0xFFFF and value -1 becomes 255.
    internals(in).out_port(-1, -1);
    EXPECT_EQ(in._inp_port(0xFFFF), 255);
    // 65541 - 65536 is port 5, and 256 leaves a low byte of 0. The entry exists all the same, or
    // at() would throw.
    internals(in).out_port(65541, 256);
    EXPECT_EQ(in.port_state.at(5), 0);
    // The low byte is that of clock register 0x91, but 0x191 is an ordinary port: it reads 0 until
    // something is written.
    EXPECT_EQ(in._inp_port(0x191), 0);
    internals(in).out_port(0x191, 9);
    EXPECT_EQ(in._inp_port(0x191), 9);
    // Ports that are stored but never read back.
    for (int port : {0x290, 0xA8, 0xAF, 0x89, 0x8A, 0x8C}) {
        internals(in).out_port(port, 7);
        EXPECT_EQ(in._inp_port(port), 0) << std::hex << port;
        // The written byte is kept in port_state even though reading the port gives 0.
        EXPECT_EQ(in.port_state.at(port), 7);
    }
    in.reset();
    EXPECT_EQ(in._inp_port(0x300), 0);
}

TEST(Ports, KeyboardRowsComeFromTheCallback) {
    RecordingFrontEnd front;
    front.set_keyboard_row(0x89, 0x81);
    front.set_keyboard_row(0x8C, 0x41);
    VontraInterpreter in(front.callbacks());
    EXPECT_EQ(in._inp_port(0x89), 0x81);
    // A row nobody set still goes to the callback, so it counts as one of the three calls checked
    // below.
    EXPECT_EQ(in._inp_port(0x8A), 0);
    EXPECT_EQ(in._inp_port(0x8C), 0x41);
    EXPECT_EQ(front.calls("inp_keyboard"), 3);
    EXPECT_EQ(in._inp_port(0x8B), 0) << "not a keyboard row";
    EXPECT_EQ(front.calls("inp_keyboard"), 3);
}

TEST(Ports, PowerStrobeShutsDownAndStoresNothing) {
    VontraInterpreter bare;
    const std::string message = "System shutdown via power strobe port $B8.";
    EXPECT_EQ(shutdown_text([&] { bare._inp_port(0xBF); }), message);
    // The number is reduced to 16 bits before the range check, so 0x100B8 shuts down as well. The
    // message names $B8 for each port in the range.
    EXPECT_EQ(shutdown_text([&] { bare._inp_port(0xB8 + 0x10000); }), message);
    EXPECT_EQ(shutdown_text([&] { internals(bare).out_port(0xB8, 0); }), message);
    EXPECT_EQ(shutdown_text([&] { internals(bare).out_port(0xBC, 1); }), message);
    // The shutdown comes before the store, so neither OUT above leaves an entry behind.
    EXPECT_TRUE(bare.port_state.empty());
    // The neighbours on both sides of 0xB8 to 0xBF are ordinary ports.
    EXPECT_EQ(bare._inp_port(0xB7), 0);
    EXPECT_EQ(bare._inp_port(0xC0), 0);
}

TEST(Ports, ClockRegistersAndTheLatch) {
    VontraInterpreter in;
    LocalDateTime now = moment(13, 45, 30, 123456);
    // Captures now by reference, so each later change to it moves the interpreter's clock.
    in.local_clock = [&] { return now; };

    // Without a latch each register reads the clock now.
    EXPECT_EQ(in._inp_port(0x91), 13);
    now.hour = 14;
    EXPECT_EQ(in._inp_port(0x91), 14);
    EXPECT_FALSE(internals(in).rtc_latch());

    // Reading 0x90 takes the latch: 123456 microseconds / 10000 = 12 hundredths, and the whole
    // moment 14:45:30 is kept for the registers after it.
    EXPECT_EQ(in._inp_port(0x90), 12);  // hundredths of that reading
    // Registers 0x91 to 0x97 in order: hour, minute, second, month, day, two-digit year and
    // weekday.
    const int expected[] = {14, 45, 30, 3, 15, 24, 4};
    now = moment(15, 0, 59, 990000);  // a minute and more later
    for (int i = 0; i < 7; ++i) EXPECT_EQ(in._inp_port(0x91 + i), expected[i]) << "latched register " << i + 1;

    // A byte OUT wrote overrides the clock until the full reset; $90 is never read back.
    internals(in).out_port(0x93, 30);
    internals(in).out_port(0x90, 5);
    // This read ignores the 5 written above and takes a new latch at 15:00:59.99, hence 99. The 30
    // written to 0x93 still wins over the latched 59.
    EXPECT_EQ(in._inp_port(0x90), 99);
    EXPECT_EQ(in._inp_port(0x93), 30);
    EXPECT_EQ(in._inp_port(0x92), 0) << "the new latch";
    in.reset();
    // The reset dropped both the written byte and the latch, so the seconds come from the clock
    // again.
    EXPECT_EQ(in._inp_port(0x93), 59);
}

TEST(Ports, HostClockRegistersAreInRange) {
    VontraInterpreter in;
    struct Range {
        int port, low, high;
    } ranges[] = {{0x90, 0, 99}, {0x91, 0, 23}, {0x92, 0, 59}, {0x93, 0, 59},
                  {0x94, 1, 12}, {0x95, 1, 31}, {0x96, 0, 99}, {0x97, 0, 6}};
    for (const auto& r : ranges) {
        const int v = in._inp_port(r.port);
        EXPECT_TRUE(v >= r.low && v <= r.high) << std::hex << r.port << " " << std::dec << v;
    }
}
