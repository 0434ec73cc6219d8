/*
 * Works out what a run needs decided, from the arguments and the translated texts alone.
 * lines_to_run picks the program lines to load, while position_of_line and interrupt_text convert
 * in opposite directions between a line number and its index in the ordered map.
 * plan_running_state only describes the outcome; showing, speaking and closing are left to its
 * caller.
 */
#include "console/run_rules.h"

#include <algorithm>

#include "lang/lang.h"

namespace vontra {

std::optional<RunLines> lines_to_run(const std::string& editor_text, const std::optional<std::string>& last_loaded_text,
                                     const std::map<long long, VontraBasicLine>& program_lines) {
    RunLines result;
    auto numbered = [](const VontraBasicLine& line) { return line.line_number && *line.line_number >= 0; };
    // Without a recorded text, after an edit, or with an empty map, the editor text is parsed
    // instead.
    if (last_loaded_text && *last_loaded_text == editor_text && !program_lines.empty()) {
        for (const auto& [number, line] : program_lines)
            if (numbered(line)) result.lines.push_back(line);
        return result;
    }
    result.parsed_afresh = true;
    for (VontraBasicLine& line : text_to_lines(editor_text))
        if (numbered(line)) result.lines.push_back(std::move(line));
    if (result.lines.empty()) return std::nullopt;
    // The comparison dereferences both numbers, which is valid because the filter above dropped
    // lines without one.
    std::stable_sort(result.lines.begin(), result.lines.end(),
                     [](const VontraBasicLine& a, const VontraBasicLine& b) { return *a.line_number < *b.line_number; });
    return result;
}

std::optional<long long> position_of_line(const std::map<long long, VontraBasicLine>& program_lines,
                                          long long line_number) {
    const auto it = program_lines.find(line_number);
    if (it == program_lines.end()) return std::nullopt;
    return static_cast<long long>(std::distance(program_lines.begin(), it));
}

std::string interrupt_text(long long current_line_idx, const std::map<long long, VontraBasicLine>& program_lines) {
    // With three lines, indices 0 to 2 name a line; -1 or 3 gives the general text.
    if (current_line_idx >= 0 && current_line_idx < static_cast<long long>(program_lines.size())) {
        auto it = program_lines.begin();
        std::advance(it, current_line_idx);
        return _f("Program interrupted at line %s.", it->first);
    }
    return _("Program interrupted by user.");
}

RunStatePlan plan_running_state(const std::optional<std::string>& reason, const std::string& interrupted,
                                const AfterRunSettings& settings) {
    RunStatePlan plan;
    const std::string ready = _("Ready");
    // An empty reason equals none of these names, so show and speak stay empty.
    if (reason == "ended" || reason == "new" || reason == "error") {
        plan.show = ready + "\n";
        plan.speak = ready;
    } else if (reason == "interrupted") {
        plan.show = interrupted + "\n" + ready + "\n";
        plan.speak = interrupted + " " + ready;
    }
    plan.conversational =
        settings.set_conversational_after_run || settings.after_run_action == "conversational";
    const bool finished = reason == "ended" || reason == "new";
    // An interrupted run or one ended by an error gets no follow-up, whatever the settings say.
    if (finished && !plan.speak.empty()) {
        if (settings.after_run_action == "close") {
            plan.follow_up = RunStatePlan::FollowUp::CLOSE;
        } else if (settings.after_run_action == "startup_screen" &&
                   (settings.startupaction == "menu" || settings.startupaction == "catalog")) {
            plan.follow_up = RunStatePlan::FollowUp::START_SCREEN;
            plan.start_screen = settings.startupaction;
        }
    }
    return plan;
}

}  // namespace vontra
