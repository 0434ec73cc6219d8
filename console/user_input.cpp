#include "console/user_input.h"

#include <string>

#include "basic/input_answers.h"
#include "lang/lang.h"

namespace vontra {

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
    std::optional<std::string> prompt_for_this_turn = initial_prompt;
    st.input_in_progress = true;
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
            // In this order: a virtual screen that gives the input line
            // back while this INPUT ends sees it ended, or is undone here.
            st.input_in_progress = false;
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
        post([append = deps_.simple_append, focus = deps_.focus_input_field, prompt] {
            if (append) append(prompt);
            if (focus) focus();
        });
        while (!st.input_event->wait_for(poll_)) {
            if (!running()) break;
        }
        std::optional<std::string> typed = st.input_result.load();
        if (!typed || !running()) return false;
        prompt_for_this_turn = std::nullopt;
        if (!take_input_answers(*typed, variables, collected_values) && deps_.display_output)
            deps_.display_output(_("Please re-type") + "\n", pitch());
        return true;
    };

    while (collected_values.size() < variables.size())
        if (!turn()) break;
    return collected_values;
}

}  // namespace vontra
