#include "console/user_input.h"

#include <deque>
#include <string>

#include "basic/value.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {
namespace {

std::vector<std::string> split_values(std::string_view line) {
    std::vector<std::string> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        const std::string_view piece =
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        values.emplace_back(strip_space(piece));
        if (comma == std::string_view::npos) return values;
        start = comma + 1;
    }
}

std::string default_value(const InputVarInfo& var) { return var.is_string ? std::string() : std::string("0"); }

}  // namespace

UserInputCollector::UserInputCollector(Dependencies deps, std::chrono::milliseconds poll)
    : deps_(std::move(deps)), poll_(poll) {
    if (!deps_.state) deps_.state = std::make_shared<InteractiveState>();
}

void UserInputCollector::post(Task task) {
    if (deps_.post_to_gui) deps_.post_to_gui(std::move(task));
}

bool UserInputCollector::running() const { return deps_.interpreter_running && deps_.interpreter_running(); }

std::vector<std::string> UserInputCollector::_get_user_input(
    const std::optional<std::string>& initial_prompt, const std::optional<std::vector<InputVarInfo>>& varinfolist) {
    InteractiveState& st = *deps_.state;
    post([enable = deps_.enable_input_field] {
        if (enable) enable(true);
    });
    const std::vector<InputVarInfo> variables =
        varinfolist ? *varinfolist : std::vector<InputVarInfo>{InputVarInfo{"dummy", true}};

    std::vector<std::string> collected_values;
    std::size_t current_var_index = 0;
    std::deque<std::string> input_buffer;
    std::optional<std::string> prompt_for_this_turn = initial_prompt;
    st.inline_input_active = true;

    // Every way out: the input line goes back to the run's locked state (it
    // stays usable after an INPUT typed in the interactive mode, where no
    // run holds the window), and the input line is no longer INPUT's.
    struct Finish {
        UserInputCollector& self;
        InteractiveState& st;
        ~Finish() {
            if (st.interpreter_is_running) {
                self.post([enable = self.deps_.enable_input_field] {
                    if (enable) enable(false);
                });
            }
            st.inline_input_active = false;
        }
    } finish{*this, st};

    auto pitch = [&] { return deps_.pitch_period ? deps_.pitch_period() : kNeutralPitchPeriod; };

    // One turn: false when INPUT must end.
    auto turn = [&]() -> bool {
        const std::string prompt = prompt_for_this_turn ? *prompt_for_this_turn : _("Enter data");
        st.input_event->clear();
        st.input_result = std::nullopt;
        if (!prompt.empty() && deps_.tts_queue) {
            EventPtr spoken = make_event();
            deps_.tts_queue->put(msg::SPEAK_BLOCKING{prompt, pitch(), spoken});
            // The speech worker sets the event once the prompt has been
            // spoken or cut; a run that stops meanwhile needs no more of it.
            while (!spoken->wait_for(poll_)) {
                if (!running()) break;
            }
        }
        if (!running()) return false;
        post([append = deps_.simple_append, clear_focus = deps_.clear_and_focus_input_field, prompt] {
            if (append) append(prompt);
            if (clear_focus) clear_focus();
        });
        while (!st.input_event->wait_for(poll_)) {
            if (!running()) break;
        }
        std::optional<std::string> typed = st.input_result.load();
        if (!typed || !running()) return false;
        const std::string line(strip_space(*typed));
        prompt_for_this_turn = std::nullopt;
        if (line.empty()) {
            collected_values.push_back(default_value(variables[current_var_index]));
            ++current_var_index;
            return true;
        }
        for (std::string& value : split_values(line)) input_buffer.push_back(std::move(value));
        return true;
    };

    while (current_var_index < variables.size()) {
        if (input_buffer.empty()) {
            if (!turn()) break;
            continue;
        }
        std::string value = std::move(input_buffer.front());
        input_buffer.pop_front();
        const InputVarInfo& var = variables[current_var_index];
        if (value.empty()) {
            collected_values.push_back(default_value(var));
        } else if (var.is_string) {
            collected_values.push_back(std::move(value));
        } else if (is_numeric_input(value)) {
            collected_values.push_back(numeric_input_text(value));
        } else {
            if (deps_.display_output) deps_.display_output(_("Please re-type") + "\n", pitch());
            input_buffer.clear();
            continue;
        }
        ++current_var_index;
        prompt_for_this_turn = std::nullopt;
    }
    return collected_values;
}

}  // namespace vontra
