// The speech calls of the main window: how every other part of the program
// speaks. Each call only queues messages on `tts_queue` (and a click on
// `sound_queue`), posts work to the GUI thread and, where a follow-up must
// wait for the speech to end, starts a short-lived waiter thread; none of
// them waits on the caller's thread, so any thread may call them.
//
// The main window owns one SpeechCalls and forwards its methods of the same
// names to it (speech/frame_speech.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/sync.h"
#include "platform/clock.h"

namespace vontra {

// What follows a notice once it has been spoken.
enum class AnnounceAfter {
    ready,  // "Ready"
    mode,   // "Interactive mode"
    none,   // nothing
};

// The speech hand-off objects of a window: where its speech goes and how
// it is cut. Either may be empty (then that step is left out).
struct SpeechChannels {
    std::shared_ptr<TtsQueue> tts_queue;
    EventPtr tts_interrupt_event;
};

// A window that speaks through the main window's speech channels (the main
// window itself, dialogs that keep its queue). The spoken error box and the
// message dialog take the channels of their owner through this.
class SpeechChannelOwner {
public:
    virtual ~SpeechChannelOwner() = default;
    virtual SpeechChannels speech_channels() const = 0;
};

// Queues (SPEAK_BLOCKING, text, pitch, new event) and waits for the event at
// most `timeout` on `clock`: the bounded wait of the spoken boxes. True when
// the speech ended (spoken or cut) in time. Never throws.
bool announce_and_wait(TtsQueue& tts_queue, const std::string& text, std::chrono::milliseconds timeout,
                       Clock& clock, int pitch = kNeutralPitchPeriod);

class SpeechCalls {
public:
    using Task = std::function<void()>;
    struct Dependencies {
        std::shared_ptr<TtsQueue> tts_queue;
        std::shared_ptr<SoundQueue> sound_queue;
        // Any thread: runs a task on the GUI thread later (a queued call);
        // dropped once the window is gone.
        std::function<void(Task)> post_to_gui;
        // GUI thread: shows a notice in the console (the window begins it on
        // a line of its own).
        std::function<void(const std::string&)> simple_append;
        // Any thread: the running program's pitch period (56 neutral).
        std::function<int()> pitch_period;
        // GUI thread: the editor's caret position; none when there is no editor.
        std::function<std::optional<long>()> caret_position;
        // Hands the flag of the latest spoken editor character to the speech
        // worker, which sets it when it goes on to a SPEAK_PURGE.
        std::function<void(std::shared_ptr<std::atomic<bool>>)> set_last_char_interrupted;
    };

    explicit SpeechCalls(Dependencies deps);
    ~SpeechCalls();  // releases waiters, as close() does
    SpeechCalls(const SpeechCalls&) = delete;
    SpeechCalls& operator=(const SpeechCalls&) = delete;

    // Cuts what is sounding and speaks `text` at once (SPEAK_PURGE); an
    // empty text queues nothing.
    void speak(const std::string& text) const;
    // Queues `text` behind what is queued (SPEAK_BLOCKING at `pitch`),
    // without waiting.
    void announce(const std::string& text, int pitch = kNeutralPitchPeriod) const;
    // Speaks one sentence with unsaved voice settings (TEST_VOICE).
    void test_voice(const VoiceSettings& settings_data, const std::string& text) const;
    // Queues `text` at pitch 56 and runs `on_done` on the GUI thread once it
    // has been spoken or cut. Errors raised by `on_done` are ignored.
    void _speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done) const;
    // Shows `text` in the console and speaks it, without the line breaks
    // that end it, at the program's pitch; once
    // it has been spoken or cut, posts `callback` to the GUI thread and then
    // speaks the follow-up. Without a callback and a follow-up the text is
    // only spoken at once (speak).
    void notify(const std::string& text, std::function<void()> callback = {},
                AnnounceAfter announce_after = AnnounceAfter::ready) const;
    // Speaks one editor character (cutting what sounds, plain text) and
    // plays click 2 after it when the caret is still at `current_pos` and
    // nothing has been spoken with SPEAK_PURGE or announced as a character
    // since.
    void _speak_char_with_click(const std::string& char_to_speak, long current_pos);

    // The flag of the latest character of _speak_char_with_click (none
    // before the first). The editor sets it when it speaks another character.
    std::shared_ptr<std::atomic<bool>> _last_char_interrupted() const;

    // The window closes: every waiter still waiting is released and drops
    // its follow-up.
    void close();

private:
    struct Shared;
    // Starts a waiter thread that runs `then` once `event` is set (or the
    // calls are closed, when `then` is skipped).
    void wait_then(EventPtr event, std::function<void()> then) const;

    std::shared_ptr<Shared> shared_;
    mutable std::mutex char_mutex_;
    std::shared_ptr<std::atomic<bool>> last_char_interrupted_;
};

}  // namespace vontra
