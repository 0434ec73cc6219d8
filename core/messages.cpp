/*
 * Answers two questions about a queued message without its caller knowing the kind: which event
 * its sender may be waiting on, and what the kind is called. Both visit the variant, but the event
 * lookup goes by member name while the naming lists the kinds one by one.
 */
#include "core/messages.h"

namespace vontra {

namespace {
// Merges one lambda per kind into a single visitor. There is no catch-all, so a kind added to the
// variant without its lambda in message_kind does not compile.
template <class... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

// The member is looked for at compile time. A kind whose event has some other name compiles as
// well, but yields null here, as SPEAK_PURGE does with its callback.
template <typename M>
EventPtr event_of(const M& m) {
    if constexpr (requires { m.completion_event; }) {
        return m.completion_event;
    } else if constexpr (requires { m.event; }) {
        return m.event;
    } else {
        return nullptr;
    }
}
}  // namespace

EventPtr completion_event(const SpeechMessage& m) {
    return std::visit([](const auto& message) { return event_of(message); }, m);
}

EventPtr completion_event(const SoundMessage& m) {
    return std::visit([](const auto& message) { return event_of(message); }, m);
}

const char* message_kind(const SpeechMessage& m) {
    return std::visit(overloaded{
                          [](const msg::SPEAK_PURGE&) { return "SPEAK_PURGE"; },
                          [](const msg::SPEAK_BLOCKING&) { return "SPEAK_BLOCKING"; },
                          [](const msg::SPEAK_CHAR_ECHO&) { return "SPEAK_CHAR_ECHO"; },
                          [](const msg::SPEAK_PURGE_WITH_HANDLE&) { return "SPEAK_PURGE_WITH_HANDLE"; },
                          [](const msg::INTERRUPT&) { return "INTERRUPT"; },
                          [](const msg::APPLY_SETTINGS&) { return "APPLY_SETTINGS"; },
                          [](const msg::TEST_VOICE&) { return "TEST_VOICE"; },
                      },
                      m);
}

const char* message_kind(const SoundMessage& m) {
    return std::visit(overloaded{
                          [](const msg::SOUND&) { return "SOUND"; },
                          [](const msg::SOUND_THEN_TTS&) { return "SOUND_THEN_TTS"; },
                          [](const msg::BEEP&) { return "BEEP"; },
                          [](const msg::CLICK&) { return "CLICK"; },
                          [](const msg::PLAY_ECHO&) { return "PLAY_ECHO"; },
                      },
                      m);
}

}  // namespace vontra
