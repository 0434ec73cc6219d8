// The messages the input components put on the two queues, as short texts
// a table can list: "purge:Echo Sounds", "blocking:hello@56", "echo:a",
// "PLAY_ECHO:eletter", "CLICK:2", "BEEP", "SOUND:200/50/5", "INTERRUPT".
#pragma once

#include <string>
#include <vector>

#include "core/messages.h"

namespace vontra::testing {

inline std::string text_of(const SpeechMessage& m) {
    if (auto* p = std::get_if<msg::SPEAK_PURGE>(&m)) return "purge:" + p->text.payload;
    if (auto* b = std::get_if<msg::SPEAK_BLOCKING>(&m))
        return "blocking:" + b->text.payload + "@" + std::to_string(b->pitch_period);
    if (auto* e = std::get_if<msg::SPEAK_CHAR_ECHO>(&m)) return "echo:" + e->text;
    return message_kind(m);
}

inline std::string text_of(const SoundMessage& m) {
    if (auto* e = std::get_if<msg::PLAY_ECHO>(&m)) return "PLAY_ECHO:" + e->sound_name;
    if (auto* c = std::get_if<msg::CLICK>(&m)) return "CLICK:" + std::to_string(c->number);
    if (auto* s = std::get_if<msg::SOUND>(&m)) {
        std::string text = "SOUND:";
        for (double f : s->params.frequencies) text += std::to_string(static_cast<int>(f)) + "/";
        return text + std::to_string(static_cast<int>(s->params.length_ms)) + "/" + std::to_string(s->params.shape);
    }
    return message_kind(m);
}

// Everything queued so far, in order, taken off the queue.
template <typename Queue>
std::vector<std::string> take_all(Queue& queue) {
    std::vector<std::string> out;
    while (auto m = queue.get_nowait()) out.push_back(text_of(*m));
    return out;
}

}  // namespace vontra::testing
