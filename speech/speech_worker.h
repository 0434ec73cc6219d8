// The speech worker: the one thread that speaks. Producers on any thread
// put speech messages on `tts_queue`; the worker takes them in order, speaks
// them through its own voice object and reports back through completion
// events (set on the worker thread) and callbacks (run on the GUI thread).
//
// The main window owns one SpeechWorker with the shared hand-off objects
// (the queue and the two events) and forwards the speech state to it:
//
//     SpeechWorker::Dependencies deps;
//     deps.tts_queue = tts_queue;
//     deps.tts_interrupt_event = tts_interrupt_event;
//     deps.tts_thread_stop_event = tts_thread_stop_event;
//     deps.make_speaker = [device = audio_device] {
//         return make_speech_engine({.default_language = lang::get_language(), .audio_device = device});
//     };
//     deps.call_after = [token](std::function<void()> f) { /* CallAfter through a liveness token */ };
//     deps.notify = [this](const std::string& m) { notify(m); };  // runs on the GUI thread
//     deps.voice_settings = [this] { return voice_settings_of(settings); };  // worker thread
//     tts_worker = std::make_unique<SpeechWorker>(std::move(deps));
//     tts_worker->start();
//     ...
//     tts_worker->stop();  // on close, before the audio device closes
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/messages.h"
#include "core/sync.h"
#include "platform/speech_engine.h"

namespace vontra {

// The worker's waits. Tests shorten the long ones.
struct SpeechWorkerTimings {
    using ms = std::chrono::milliseconds;
    ms critical_retry{25};          // a held-back SPEAK_PURGE goes back after this (or when the section ends)
    ms state_poll{10};              // engine state polls while an utterance holds the worker
    ms blocking_start_grace{1000};  // SPEAK_BLOCKING: give up when speaking is never seen within this
    ms purge_settle{10};            // SPEAK_PURGE: the engine's time to begin before the callback
    ms echo_settle{20};             // SPEAK_CHAR_ECHO: the engine's time to begin before the first poll
    ms handle_start_poll{5};        // SPEAK_PURGE_WITH_HANDLE: start polls ...
    ms handle_start_wait{250};      // ... for at most this long
    ms stop_wait{300};              // the close sequence waits this long for the worker's own end
    ms test_start_wait{500};        // TEST_VOICE: how long to wait for the engine to report speaking
};

class SpeechWorker {
public:
    using Task = std::function<void()>;
    struct Dependencies {
        std::shared_ptr<TtsQueue> tts_queue;
        EventPtr tts_interrupt_event;    // cut what sounds now
        EventPtr tts_thread_stop_event;  // ends the worker
        // Creates the voice object; called once, on the worker thread. May throw.
        std::function<std::unique_ptr<SpeechEngine>()> make_speaker;
        // Runs a task on the GUI thread, later (a queued call). Empty: runs it at once.
        std::function<void(Task)> call_after;
        // Shows and speaks an error; the worker calls it through call_after.
        std::function<void(const std::string&)> notify;
        // The voice settings of the settings dictionary, read once on the
        // worker thread when the voice object has been made. Empty: the
        // defaults.
        std::function<VoiceSettings()> voice_settings;
    };

    explicit SpeechWorker(Dependencies deps, SpeechWorkerTimings timings = {});
    ~SpeechWorker();  // stops the worker when it still runs
    SpeechWorker(const SpeechWorker&) = delete;
    SpeechWorker& operator=(const SpeechWorker&) = delete;

    // Starts `tts_worker_thread`, whose body is _tts_worker_loop().
    void start();
    // The close sequence's part: sets the stop event, puts an INTERRUPT,
    // empties the queue and lets the worker end, then joins it.
    void stop();
    bool is_alive() const { return alive_; }

    void _tts_worker_loop();

    // The speech critical section: while it is open a SPEAK_PURGE waits its
    // turn and an INTERRUPT is dropped. No nesting: one end closes it.
    void _tts_begin_critical();
    void _tts_end_critical();
    bool tts_critical_section() const;
    // True while a SPEAK_BLOCKING or SPEAK_CHAR_ECHO holds the worker; a key
    // press then sets tts_interrupt_event.
    bool is_in_blocking_speak() const;

    // The absmiddle value for a pitch period with the voice pitch in force.
    int _pitch_period_to_absmiddle(int pitch_period) const;

    // The descriptions of the installed voices (empty until the worker has
    // started and listed them).
    std::vector<std::string> available_voices() const;

    // The flag of the latest editor character spoken with a click: a
    // SPEAK_PURGE that the worker goes on to speak sets it.
    void set_last_char_interrupted(std::shared_ptr<std::atomic<bool>> flag);
    std::shared_ptr<std::atomic<bool>> last_char_interrupted() const;

    // The handlers, on the worker thread, with its voice object.
    // The start-up settings (volume, rate, voice pitch, voice by name),
    // before the voices are listed and the first message is taken.
    void _initialize_speaker_settings(SpeechEngine& speaker);
    void _handle_purge_speak(SpeechEngine& speaker, const SpeechText& text,
                             const std::function<void()>& completion_callback = {});
    void _handle_blocking_speak(SpeechEngine& speaker, const SpeechText& text, int pitch_period,
                                const EventPtr& completion_event);
    void _handle_char_echo_speak(SpeechEngine& speaker, const std::string& text);
    // APPLY_SETTINGS: speech off cuts and mutes (nothing else changes);
    // otherwise volume, rate, voice pitch and voice by name, in that order.
    void _handle_apply_settings(SpeechEngine& speaker, const VoiceSettings& settings_data);
    // TEST_VOICE: speaks one sentence with these settings (voice_enabled
    // plays no part) and then puts back the voice, rate and volume.
    void _handle_test_voice(SpeechEngine& speaker, const VoiceSettings& settings_data,
                            const std::string& text_to_speak);

private:
    void handle_message(SpeechEngine& speaker, SpeechMessage& message);
    void speak_purge_with_handle(SpeechEngine& speaker, const msg::SPEAK_PURGE_WITH_HANDLE& m);
    void complete_without_speaker(SpeechMessage& message);
    std::string markup_for(const SpeechText& text, int pitch_period, bool keep_sapi_prosody) const;
    void set_blocking(bool value);
    // Volume, rate and voice by name from `s`; throws what the engine throws.
    void apply_voice(SpeechEngine& speaker, const VoiceSettings& s, bool with_pitch);
    void post(Task task);
    void report(const std::string& message);

    Dependencies deps_;
    SpeechWorkerTimings timings_;

    mutable std::mutex tts_lock_;
    std::condition_variable critical_changed_;
    bool is_in_blocking_speak_ = false;
    bool tts_critical_section_ = false;

    std::atomic<int> current_pitch_value_{-1};  // -1: no voice pitch applied yet

    mutable std::mutex shared_mutex_;
    std::vector<std::string> available_voices_;
    std::shared_ptr<std::atomic<bool>> last_char_interrupted_;

    std::thread tts_worker_thread_;
    std::atomic<bool> alive_{false};
    Event finished_;
};

// Keeps the speech critical section open for its own lifetime, so that it
// ends on every path.
class TtsCriticalSection {
public:
    explicit TtsCriticalSection(SpeechWorker& worker) : worker_(worker) { worker_._tts_begin_critical(); }
    ~TtsCriticalSection() { worker_._tts_end_critical(); }
    TtsCriticalSection(const TtsCriticalSection&) = delete;
    TtsCriticalSection& operator=(const TtsCriticalSection&) = delete;

private:
    SpeechWorker& worker_;
};

}  // namespace vontra
