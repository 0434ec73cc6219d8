// INPUT as the front end answers it: speaks and shows the prompt, hands the
// input line to the program, takes typed lines, splits them at commas into
// values for the statement's variables, asks again where a numeric variable
// got something that is not a number, and returns the values.
#pragma once

#include "basic/value.h"  // is_numeric_input

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/interpreter_callbacks.h"
#include "console/interactive_state.h"
#include "core/messages.h"

namespace vontra {

class UserInputCollector {
public:
    using Task = std::function<void()>;
    struct Dependencies {
        std::shared_ptr<InteractiveState> state;
        std::shared_ptr<TtsQueue> tts_queue;
        // The interpreter's _is_running and pitch_period, read on the run's thread.
        std::function<bool()> interpreter_running;
        std::function<int()> pitch_period;
        // Runs a task on the GUI thread later, in the order posted.
        std::function<void(Task)> post_to_gui;
        // GUI-thread steps that INPUT posts.
        std::function<void(bool enable)> enable_input_field;
        // Focuses the input line once the prompt has been spoken; an answer
        // typed meanwhile stays there.
        std::function<void()> focus_input_field;
        std::function<void(const std::string& text)> simple_append;
        // Shows and speaks a text at a pitch period on this thread and
        // returns once it has been spoken (the window's _display_output).
        std::function<void(const std::string& text, int pitch)> display_output;
    };

    explicit UserInputCollector(Dependencies deps,
                                std::chrono::milliseconds poll = std::chrono::milliseconds(50));

    // The interpreter's input_callback: the values typed for `varinfolist`
    // (one string variable when it is none), fewer when the run stopped.
    // An empty value gives "0" for a numeric variable and "" for a string;
    // a number comes back as typed, without the underscores between digits.
    std::vector<std::string> _get_user_input(const std::optional<std::string>& initial_prompt,
                                             const std::optional<std::vector<InputVarInfo>>& varinfolist);

private:
    void post(Task task);
    bool running() const;

    Dependencies deps_;
    std::chrono::milliseconds poll_;
};

}  // namespace vontra
