// The decisions of a program run that need no window: which lines a RUN
// loads, where RUN n starts, how an interrupted run names its line, and
// what the end of a run shows, says and does next.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "basic/program_text.h"

namespace vontra {

// The lines a RUN loads, in ascending line-number order (of two lines with
// one number the later comes last), only those numbered 0 or more: the
// interpreter's own records when the editor text is the one they were built
// from and there are any (they keep the bytes of a loaded .bas file), else
// the editor text parsed afresh (`parsed_afresh`). None when the editor
// text has no numbered line.
struct RunLines {
    std::vector<VontraBasicLine> lines;
    bool parsed_afresh = false;
};
std::optional<RunLines> lines_to_run(const std::string& editor_text, const std::optional<std::string>& last_loaded_text,
                                     const std::map<long long, VontraBasicLine>& program_lines);

// The position of `line_number` among the program's line numbers in
// ascending order; none when the program lacks it.
std::optional<long long> position_of_line(const std::map<long long, VontraBasicLine>& program_lines,
                                          long long line_number);

// "Program interrupted at line %s." with the number at `current_line_idx`
// when that is a position inside the program, else "Program interrupted by
// user." (translated).
std::string interrupt_text(long long current_line_idx, const std::map<long long, VontraBasicLine>& program_lines);

// The settings that decide what follows a run.
struct AfterRunSettings {
    std::string after_run_action = "startup_screen";  // also "close", "conversational"
    bool set_conversational_after_run = true;
    std::string startupaction = "conversational";  // "menu" and "catalog" name a start screen
};

// What the end report (or the start report) of a run does.
struct RunStatePlan {
    std::string show;   // console text, empty for none
    std::string speak;  // spoken text, empty for none
    // The main mode afterwards: true for the interactive mode, false for
    // the mode recorded when the last RUN started.
    bool conversational = true;
    enum class FollowUp { NONE, CLOSE, START_SCREEN };
    // CLOSE: the window closes after the speech and stays locked meanwhile;
    // START_SCREEN: `start_screen` ("menu" or "catalog") opens after it.
    FollowUp follow_up = FollowUp::NONE;
    std::string start_screen;
};
// `reason` is the interpreter's termination reason ("ended", "new",
// "interrupted", "error" or none); `interrupted` the interrupt text.
RunStatePlan plan_running_state(const std::optional<std::string>& reason, const std::string& interrupted,
                                const AfterRunSettings& settings);

}  // namespace vontra
