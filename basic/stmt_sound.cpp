// CLICK, BEEP and SOUND: each puts one request on the sound queue and holds
// the program until the sound worker has played it. Parameter errors are
// printed and the program goes on.
#include <algorithm>
#include <limits>
#include <vector>

#include "basic/errors.h"
#include "basic/interpreter.h"
#include "core/messages.h"
#include "lang/lang.h"

namespace vontra {

namespace {

// The parts of SOUND's arguments between ";" tokens at parenthesis depth
// 0, empty parts kept, so that a part keeps its position when one before
// it is left out.
std::vector<TokenSpan> split_sound_parts(TokenSpan tokens) {
    // For 440,880;;3 the parts are "440,880", an empty one and "3", so the shape is still found at
    // index 2.
    std::vector<TokenSpan> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (token_is(tokens[i], "("))
            ++depth;
        else if (token_is(tokens[i], ")"))
            --depth;
        else if (depth == 0 && token_is(tokens[i], ";")) {
            parts.push_back(tokens.subspan(start, i - start));
            start = i + 1;
        }
    }
    // Pushed even when empty, so the result has at least one part and the caller may read parts[0]
    // without a check.
    parts.push_back(tokens.subspan(start));
    return parts;
}

// A plain cast would lose the high bits of a value outside the range of int; here 99999999999
// becomes 2147483647.
int clamp_to_int(long long n) {
    return static_cast<int>(
        std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Works for any request type with an event member. The caller leaves that member null, and it is
// filled in here.
template <typename Request>
void VontraInterpreter::_queue_sound_and_wait(Request request) {
    // Without a queue nobody would signal the event, so the command returns at once instead of
    // waiting.
    if (!sound_queue) return;
    // Kept in a local as well, because the request is moved into the queue before the wait begins.
    // The event must be in the request before put(), after which the worker may already be reading
    // it.
    EventPtr done = make_event();
    request.event = done;
    sound_queue->put(std::move(request));
    _wait_unless_stopped(*done);
}

void VontraInterpreter::_execute_click_command(TokenSpan args) {
    try {
        if (args.empty()) throw ValueError(_("CLICK command requires a sound number."));
        const long long number = to_integer(_eval_operand(args));
        // Checked while still a long long, so the cast to int below cannot change the number.
        if (number < 0 || number > 19) throw ValueError(_("CLICK sound number must be between 0 and 19."));
        _queue_sound_and_wait(msg::CLICK{static_cast<int>(number), pitch_period.load(), nullptr});
    } catch (const ValueError& error) {
        _output_text(_f("Invalid parameters in CLICK: %s", error.what()));
    }
}

void VontraInterpreter::_execute_beep_command(TokenSpan args) {
    if (!args.empty()) {
        _output_text(_("Syntax error: BEEP takes no arguments."));
        return;
    }
    _queue_sound_and_wait(msg::BEEP{nullptr});
}

// Length and shape live in members and outlast the statement: after SOUND 440;200 a plain SOUND
// 880 also gets a length of 200.
void VontraInterpreter::_execute_sound_command(TokenSpan args) {
    try {
        const std::vector<TokenSpan> parts = split_sound_parts(args);
        const std::vector<TokenSpan> frequency_parts = _split_by_comma_outside_parens(parts[0]);
        if (frequency_parts.empty()) throw ValueError(_("SOUND command requires at least one frequency."));
        std::vector<double> frequencies;
        frequencies.reserve(frequency_parts.size());
        // The frequencies are evaluated first, so an error in one of them leaves the stored length
        // and shape as they were.
        for (TokenSpan part : frequency_parts) frequencies.push_back(to_number(_eval_operand(part)));
        if (parts.size() > 1 && !parts[1].empty()) sound_length = to_integer(_eval_operand(parts[1]));
        // Shapes above 9 are stored as 9, so 12 becomes 9. There is no lower limit here;
        // clamp_to_int only makes the value fit an int.
        if (parts.size() > 2 && !parts[2].empty())
            sound_shape = std::min(to_integer(_eval_operand(parts[2])), 9LL);
        msg::SOUND request;
        request.params.frequencies = std::move(frequencies);
        request.params.length_ms = static_cast<double>(sound_length);
        request.params.shape = clamp_to_int(sound_shape);
        _queue_sound_and_wait(std::move(request));
    } catch (const ValueError& error) {
        _output_text(_f("Invalid parameters in SOUND: %s", error.what()));
    } catch (const IndexError& error) {
        _output_text(_f("Invalid parameters in SOUND: %s", error.what()));
    } catch (const TypeError& error) {
        _output_text(_f("Invalid parameters in SOUND: %s", error.what()));
    }
}

}  // namespace vontra
