#include "speech/speech_worker.h"

#include <optional>
#include <variant>

#include "lang/lang.h"
#include "speech/pitch_markup.h"

namespace vontra {

namespace {

using Clock = std::chrono::steady_clock;

template <class... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
overloaded(Ts...) -> overloaded<Ts...>;

bool is_blank(std::string_view s) {
    for (char c : s)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    return true;
}

constexpr unsigned kSpeakMarkup = speak_flags::asynchronous + speak_flags::purge + speak_flags::markup;  // 11
constexpr unsigned kSpeakPlain = speak_flags::asynchronous + speak_flags::purge + speak_flags::plain;    // 19

// Cuts what is sounding; a failure is left to the caller's steps.
void purge(SpeechEngine& speaker) { speaker.Speak("", speak_flags::purge); }

void try_purge(SpeechEngine& speaker) {
    try {
        purge(speaker);
    } catch (const std::exception&) {
    }
}

// Marks the taken queue item done when its handling ends, on every path.
class ItemDone {
public:
    explicit ItemDone(TtsQueue& q) : q_(q) {}
    ~ItemDone() { q_.task_done(); }
    ItemDone(const ItemDone&) = delete;
    ItemDone& operator=(const ItemDone&) = delete;

private:
    TtsQueue& q_;
};

}  // namespace

SpeechWorker::SpeechWorker(Dependencies deps, SpeechWorkerTimings timings)
    : deps_(std::move(deps)), timings_(timings) {
    if (!deps_.tts_queue) deps_.tts_queue = std::make_shared<TtsQueue>();
    if (!deps_.tts_interrupt_event) deps_.tts_interrupt_event = make_event();
    if (!deps_.tts_thread_stop_event) deps_.tts_thread_stop_event = make_event();
}

SpeechWorker::~SpeechWorker() {
    if (tts_worker_thread_.joinable()) stop();
}

void SpeechWorker::start() {
    if (tts_worker_thread_.joinable()) return;
    alive_ = true;
    tts_worker_thread_ = std::thread([this] { _tts_worker_loop(); });
}

void SpeechWorker::stop() {
    deps_.tts_thread_stop_event->set();
    deps_.tts_queue->wake();
    // What is still queued will not be spoken; its waiters are released.
    auto drain = [this] {
        while (auto m = deps_.tts_queue->get_nowait()) {
            if (auto* b = std::get_if<msg::SPEAK_BLOCKING>(&*m); b && b->completion_event) b->completion_event->set();
            deps_.tts_queue->task_done();
        }
    };
    drain();
    // Wakes a worker that waits for a message, so that it sees the stop at once.
    deps_.tts_queue->put(msg::INTERRUPT{});
    if (tts_worker_thread_.joinable()) {
        // An utterance that still holds the worker after the wait is cut, so
        // that the worker has let go of the audio device before it closes.
        if (!finished_.wait_for(timings_.stop_wait)) deps_.tts_interrupt_event->set();
        tts_worker_thread_.join();
    }
    drain();
}

void SpeechWorker::_tts_worker_loop() {
    std::unique_ptr<SpeechEngine> speaker;
    try {
        if (deps_.make_speaker) speaker = deps_.make_speaker();
        if (!speaker) throw SpeechEngineError("no speech engine");
    } catch (const std::exception& e) {
        // Without a voice the worker still takes every message and completes
        // it, so that nobody waits for speech that cannot come.
        speaker.reset();
        report(_f("ERROR: TTS worker thread error: %s", e.what()));
    }
    if (speaker) {
        _initialize_speaker_settings(*speaker);
        try {
            std::vector<std::string> names;
            for (const auto& v : speaker->GetVoices()) names.push_back(v.GetDescription());
            std::lock_guard<std::mutex> lock(shared_mutex_);
            available_voices_ = std::move(names);
        } catch (const std::exception& e) {
            report(_f("ERROR: Failed to load voice list: %s", e.what()));
        }
    }
    TtsQueue& queue = *deps_.tts_queue;
    // No time-out: a message or stop() (which sets the stop event and wakes
    // the queue) ends the wait.
    const Event& stop_event = *deps_.tts_thread_stop_event;
    while (auto item = queue.get_until([&] { return stop_event.is_set(); })) {
        ItemDone done(queue);
        if (!speaker) {
            complete_without_speaker(*item);
            continue;
        }
        try {
            handle_message(*speaker, *item);
        } catch (const std::exception& e) {
            report(_f("ERROR: TTS worker thread error: %s", e.what()));
        }
    }
    speaker.reset();  // the voice object is released on its own thread
    alive_ = false;
    finished_.set();
}

void SpeechWorker::handle_message(SpeechEngine& speaker, SpeechMessage& message) {
    std::visit(overloaded{
                   [&](msg::SPEAK_PURGE& m) {
                       if (tts_critical_section()) {
                           // Held back: it goes behind everything queued meanwhile.
                           {
                               std::unique_lock<std::mutex> lock(tts_lock_);
                               critical_changed_.wait_for(lock, timings_.critical_retry,
                                                          [&] { return !tts_critical_section_; });
                           }
                           deps_.tts_queue->put(std::move(m));
                           return;
                       }
                       if (auto flag = last_char_interrupted()) flag->store(true);
                       _handle_purge_speak(speaker, m.text, m.completion_callback);
                   },
                   [&](msg::SPEAK_BLOCKING& m) {
                       _handle_blocking_speak(speaker, m.text, m.pitch_period, m.completion_event);
                   },
                   [&](msg::INTERRUPT&) {
                       if (!tts_critical_section()) purge(speaker);
                   },
                   [&](msg::APPLY_SETTINGS& m) { _handle_apply_settings(speaker, m.settings); },
                   [&](msg::TEST_VOICE& m) { _handle_test_voice(speaker, m.settings, m.text); },
                   [&](msg::SPEAK_CHAR_ECHO& m) { _handle_char_echo_speak(speaker, m.text); },
                   [&](msg::SPEAK_PURGE_WITH_HANDLE& m) { speak_purge_with_handle(speaker, m); },
               },
               message);
}

void SpeechWorker::complete_without_speaker(SpeechMessage& message) {
    std::visit(overloaded{
                   [&](msg::SPEAK_PURGE& m) {
                       if (m.completion_callback) post(m.completion_callback);
                   },
                   [&](msg::SPEAK_BLOCKING& m) {
                       if (m.completion_event) m.completion_event->set();
                   },
                   [&](msg::SPEAK_PURGE_WITH_HANDLE& m) {
                       if (m.on_started_cb) post([cb = m.on_started_cb] { cb(0); });
                       if (m.on_done_cb) post(m.on_done_cb);
                   },
                   [](auto&) {},
               },
               message);
}

void SpeechWorker::_tts_begin_critical() {
    std::lock_guard<std::mutex> lock(tts_lock_);
    tts_critical_section_ = true;
}

void SpeechWorker::_tts_end_critical() {
    {
        std::lock_guard<std::mutex> lock(tts_lock_);
        tts_critical_section_ = false;
    }
    critical_changed_.notify_all();
}

bool SpeechWorker::tts_critical_section() const {
    std::lock_guard<std::mutex> lock(tts_lock_);
    return tts_critical_section_;
}

bool SpeechWorker::is_in_blocking_speak() const {
    std::lock_guard<std::mutex> lock(tts_lock_);
    return is_in_blocking_speak_;
}

void SpeechWorker::set_blocking(bool value) {
    std::lock_guard<std::mutex> lock(tts_lock_);
    is_in_blocking_speak_ = value;
}

int SpeechWorker::_pitch_period_to_absmiddle(int pitch_period) const {
    int base = current_pitch_value_.load();
    return pitch_period_to_absmiddle(pitch_period, base < 0 ? kDefaultVoicePitch : base);
}

std::vector<std::string> SpeechWorker::available_voices() const {
    std::lock_guard<std::mutex> lock(shared_mutex_);
    return available_voices_;
}

void SpeechWorker::set_last_char_interrupted(std::shared_ptr<std::atomic<bool>> flag) {
    std::lock_guard<std::mutex> lock(shared_mutex_);
    last_char_interrupted_ = std::move(flag);
}

std::shared_ptr<std::atomic<bool>> SpeechWorker::last_char_interrupted() const {
    std::lock_guard<std::mutex> lock(shared_mutex_);
    return last_char_interrupted_;
}

void SpeechWorker::post(Task task) {
    if (deps_.call_after)
        deps_.call_after(std::move(task));
    else
        task();
}

void SpeechWorker::report(const std::string& message) {
    if (deps_.notify) post([notify = deps_.notify, message] { notify(message); });
}

std::string SpeechWorker::markup_for(const SpeechText& text, int pitch_period, bool keep_sapi_prosody) const {
    int n = _pitch_period_to_absmiddle(pitch_period);
    if (!text.is_ssml) return pitch_envelope(n, safe_xml(text.payload));
    const std::string& p = text.payload;
    bool has_pitch = p.find("<pitch") != std::string::npos || p.find("<prosody") != std::string::npos ||
                     (keep_sapi_prosody && p.find("<sapi:prosody") != std::string::npos);
    return has_pitch ? p : pitch_envelope(n, p);
}

void SpeechWorker::apply_voice(SpeechEngine& speaker, const VoiceSettings& s, bool with_pitch) {
    speaker.SetVolume(s.voice_volume);
    speaker.SetRate(s.voice_rate - 10);
    if (with_pitch) current_pitch_value_ = s.voice_pitch;
    // The stored description is the value of the voice's Name attribute; a
    // name no installed voice carries leaves the voice in use.
    if (s.voice_name && !s.voice_name->empty()) {
        auto found = speaker.GetVoices("Name=" + *s.voice_name);
        if (!found.empty()) speaker.SetVoice(found.front());
    }
}

void SpeechWorker::_initialize_speaker_settings(SpeechEngine& speaker) {
    try {
        // Speech off is not looked at here: the APPLY_SETTINGS queued by the
        // settings load, taken next, mutes the voice.
        apply_voice(speaker, deps_.voice_settings ? deps_.voice_settings() : VoiceSettings{}, true);
    } catch (const std::exception& e) {
        report(_f("ERROR: SAPI speaker initial setup failed: %s", e.what()));
    }
}

void SpeechWorker::_handle_apply_settings(SpeechEngine& speaker, const VoiceSettings& settings_data) {
    try {
        if (!settings_data.voice_enabled) {
            // Muted, not silenced: utterances still take their full length,
            // so waits for speech last as they would aloud.
            purge(speaker);
            speaker.SetVolume(0);
            return;
        }
        apply_voice(speaker, settings_data, true);
    } catch (const std::exception& e) {
        report(_f("ERROR: Failed to apply voice settings: %s", e.what()));
    }
}

void SpeechWorker::_handle_test_voice(SpeechEngine& speaker, const VoiceSettings& settings_data,
                                      const std::string& text_to_speak) {
    struct Saved {
        VoiceToken voice;
        int rate, volume;
    };
    std::optional<Saved> saved;
    try {
        saved = Saved{speaker.Voice(), speaker.Rate(), speaker.Volume()};
        apply_voice(speaker, settings_data, false);
        const int n = pitch_period_to_absmiddle(kNeutralPitchPeriod, settings_data.voice_pitch);
        // Spoken synchronously: the call returns when the sentence has been spoken.
        speaker.Speak(pitch_envelope(n, safe_xml(text_to_speak)), speak_flags::purge + speak_flags::markup);
        try {
            // An engine that returns before its audio has played is waited
            // for: first until it reports speaking, then while it does. One
            // that has nothing left needs no wait.
            if (!speaker.WaitUntilDone(0)) {
                const auto start_deadline = Clock::now() + timings_.test_start_wait;
                while (speaker.RunningState() != running_state::speaking && Clock::now() < start_deadline)
                    std::this_thread::sleep_for(timings_.state_poll);
                while (speaker.RunningState() == running_state::speaking)
                    std::this_thread::sleep_for(timings_.state_poll);
            }
        } catch (const std::exception&) {
        }
    } catch (const std::exception& e) {
        report(_f("ERROR: Failed to play test voice: %s", e.what()));
    }
    // A failure here goes to the worker's own error report.
    if (saved) {
        speaker.SetVoice(saved->voice);
        speaker.SetRate(saved->rate);
        speaker.SetVolume(saved->volume);
    }
}

void SpeechWorker::_handle_purge_speak(SpeechEngine& speaker, const SpeechText& text,
                                       const std::function<void()>& completion_callback) {
    if (is_blank(text.payload)) {
        // Nothing to say, and nothing is cut.
        if (completion_callback) post(completion_callback);
        return;
    }
    try {
        speaker.Speak(markup_for(text, kNeutralPitchPeriod, false), kSpeakMarkup);
        std::this_thread::sleep_for(timings_.purge_settle);
        // It reports that speaking has started, not that it has ended.
        if (completion_callback) post(completion_callback);
    } catch (const std::exception& e) {
        report(_f("ERROR: _handle_purge_speak failed: %s", e.what()));
    }
}

void SpeechWorker::_handle_blocking_speak(SpeechEngine& speaker, const SpeechText& text, int pitch_period,
                                          const EventPtr& completion_event) {
    Event& interrupt = *deps_.tts_interrupt_event;
    set_blocking(true);
    interrupt.clear();  // a cut asked for before this item does not end it
    bool interrupted = false;
    if (!is_blank(text.payload)) {
        try {
            speaker.Speak(markup_for(text, pitch_period, true), kSpeakMarkup);
            const auto startup_deadline = Clock::now() + timings_.blocking_start_grace;
            bool started_speaking = false;
            int consecutive_idle_checks = 0;
            for (;;) {
                if (interrupt.is_set()) {
                    interrupted = true;
                    try_purge(speaker);
                    break;
                }
                int state = 0;
                try {
                    state = speaker.RunningState();
                } catch (const std::exception&) {
                }
                if (state == running_state::speaking) {
                    started_speaking = true;
                    consecutive_idle_checks = 0;
                } else if (started_speaking) {
                    if (++consecutive_idle_checks >= 2) break;
                } else if (Clock::now() > startup_deadline) {
                    break;
                }
                // Waiting on the event itself: a cut is acted on the moment it comes.
                interrupt.wait_for(timings_.state_poll);
            }
        } catch (const std::exception& e) {
            report(_f("ERROR: _handle_blocking_speak failed: %s", e.what()));
        }
    }
    set_blocking(false);
    // Set here, never through the GUI thread, so that a wait for it there cannot deadlock.
    if (completion_event) completion_event->set();
    if (interrupted) interrupt.clear();
}

void SpeechWorker::_handle_char_echo_speak(SpeechEngine& speaker, const std::string& text) {
    Event& interrupt = *deps_.tts_interrupt_event;
    set_blocking(true);
    interrupt.clear();
    if (!is_blank(text)) {
        try {
            speaker.Speak(text, kSpeakPlain);
            interrupt.wait_for(timings_.echo_settle);
            for (;;) {
                int state;
                try {
                    state = speaker.RunningState();
                } catch (const std::exception&) {
                    break;
                }
                if (state != running_state::speaking) break;
                if (interrupt.is_set()) {
                    // The event stays set: the next blocking item clears it.
                    try_purge(speaker);
                    break;
                }
                interrupt.wait_for(timings_.state_poll);
            }
        } catch (const std::exception& e) {
            report(_f("ERROR: _handle_char_echo_speak failed: %s", e.what()));
        }
    }
    set_blocking(false);
}

void SpeechWorker::speak_purge_with_handle(SpeechEngine& speaker, const msg::SPEAK_PURGE_WITH_HANDLE& m) {
    Event& interrupt = *deps_.tts_interrupt_event;
    unsigned flags = speak_flags::asynchronous + speak_flags::purge +
                     (m.text.is_ssml ? speak_flags::markup : speak_flags::plain);
    long stream_id = speaker.Speak(m.text.payload, flags);
    if (m.on_started_cb) post([cb = m.on_started_cb, stream_id] { cb(stream_id); });

    const auto start_wait_began = Clock::now();
    for (;;) {
        try {
            if (speaker.RunningState() == running_state::speaking) break;
        } catch (const std::exception&) {
            break;
        }
        if (Clock::now() - start_wait_began > timings_.handle_start_wait) break;
        std::this_thread::sleep_for(timings_.handle_start_poll);
    }

    for (;;) {
        if (interrupt.is_set()) {
            try_purge(speaker);
            interrupt.clear();
            break;
        }
        bool ok;
        try {
            ok = speaker.WaitUntilDone(0);
        } catch (const std::exception&) {
            try {
                ok = speaker.RunningState() != running_state::speaking;
            } catch (const std::exception&) {
                ok = true;
            }
        }
        if (ok) break;
        interrupt.wait_for(timings_.state_poll);
    }
    if (m.on_done_cb) post(m.on_done_cb);
}

}  // namespace vontra
