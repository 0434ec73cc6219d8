#include "speech/speech_calls.h"

#include <condition_variable>
#include <thread>

#include "lang/lang.h"
#include "speech/cue_sounds.h"

namespace vontra {

bool announce_and_wait(TtsQueue& tts_queue, const std::string& text, std::chrono::milliseconds timeout,
                       Clock& clock, int pitch) {
    try {
        auto event = make_event();
        tts_queue.put(msg::SPEAK_BLOCKING{text, pitch, event});
        return clock.wait_until(event.get(), clock.now() + timeout);
    } catch (const std::exception&) {
        return false;
    }
}

struct SpeechCalls::Shared {
    explicit Shared(Dependencies d) : deps(std::move(d)) {}

    void speak(const std::string& text) const {
        if (!text.empty() && deps.tts_queue) deps.tts_queue->put(msg::SPEAK_PURGE{text, {}});
    }
    void post(Task task) const {
        if (deps.post_to_gui) deps.post_to_gui(std::move(task));
    }

    const Dependencies deps;
    std::mutex mutex;  // guards closed, waiting and running
    std::condition_variable idle;  // running went back to 0
    bool closed = false;
    std::vector<std::weak_ptr<Event>> waiting;
    int running = 0;  // follow-ups under way
};

namespace {

// Runs `f` and swallows what it throws: callers' callbacks must not end
// the GUI thread's work.
std::function<void()> ignoring_errors(std::function<void()> f) {
    return [f = std::move(f)] {
        try {
            if (f) f();
        } catch (...) {
        }
    };
}

}  // namespace

SpeechCalls::SpeechCalls(Dependencies deps) : shared_(std::make_shared<Shared>(std::move(deps))) {}

SpeechCalls::~SpeechCalls() { close(); }

void SpeechCalls::close() {
    std::vector<std::weak_ptr<Event>> waiting;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->closed = true;
        waiting.swap(shared_->waiting);
    }
    for (auto& w : waiting)
        if (auto e = w.lock()) e->set();
    // A follow-up already under way may still use what the window owns
    // (the translation catalogue, the queues): wait until it is done.
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->idle.wait(lock, [this] { return shared_->running == 0; });
}

void SpeechCalls::wait_then(EventPtr event, std::function<void()> then) const {
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->closed) return;
        std::erase_if(shared_->waiting, [](const std::weak_ptr<Event>& w) {
            auto e = w.lock();
            return !e || e->is_set();
        });
        shared_->waiting.push_back(event);
    }
    try {
        // A waiter of its own per request: the follow-up may wait as long as
        // the speech lasts without holding anyone up.
        std::thread([shared = shared_, event = std::move(event), then = std::move(then)] {
            event->wait();
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->closed) return;
                ++shared->running;
            }
            try {
                then();
            } catch (...) {
            }
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (--shared->running == 0) shared->idle.notify_all();
        }).detach();
    } catch (const std::exception&) {
    }
}

void SpeechCalls::speak(const std::string& text) const { shared_->speak(text); }

void SpeechCalls::announce(const std::string& text, int pitch) const {
    try {
        shared_->deps.tts_queue->put(msg::SPEAK_BLOCKING{text, pitch, make_event()});
    } catch (const std::exception&) {
        try {
            shared_->deps.tts_queue->put(msg::SPEAK_PURGE{text, {}});
        } catch (const std::exception&) {
        }
    }
}

void SpeechCalls::test_voice(const VoiceSettings& settings_data, const std::string& text) const {
    shared_->deps.tts_queue->put(msg::TEST_VOICE{settings_data, text});
}

void SpeechCalls::_speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done) const {
    auto event = make_event();
    shared_->deps.tts_queue->put(msg::SPEAK_BLOCKING{text, kNeutralPitchPeriod, event});
    wait_then(event, [shared = shared_, on_done = ignoring_errors(std::move(on_done))] { shared->post(on_done); });
}

void SpeechCalls::notify(const std::string& shown, std::function<void()> callback, AnnounceAfter announce_after) const {
    if (shared_->deps.simple_append)
        shared_->post([append = shared_->deps.simple_append, shown] { append(shown); });
    // The line break that ends the notice on the screen is not read out.
    std::string text = shown;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!callback && announce_after == AnnounceAfter::none) {
        shared_->speak(text);
        return;
    }
    const int pitch = shared_->deps.pitch_period ? shared_->deps.pitch_period() : kNeutralPitchPeriod;
    auto event = make_event();
    shared_->deps.tts_queue->put(msg::SPEAK_BLOCKING{text, pitch, event});
    wait_then(event, [shared = shared_, callback = std::move(callback), announce_after] {
        // The follow-up is queued right after the callback has been posted,
        // without waiting for it to run: speech the callback starts cuts it.
        if (callback) shared->post(ignoring_errors(callback));
        if (announce_after == AnnounceAfter::ready)
            shared->speak(_("Ready"));
        else if (announce_after == AnnounceAfter::mode)
            shared->speak(_("Interactive mode"));
    });
}

void SpeechCalls::_speak_char_with_click(const std::string& char_to_speak, long current_pos) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard<std::mutex> lock(char_mutex_);
        last_char_interrupted_ = flag;
    }
    if (shared_->deps.set_last_char_interrupted) shared_->deps.set_last_char_interrupted(flag);
    // Runs on the GUI thread once the character has been spoken: the click
    // follows only when the user has not moved on.
    auto on_done = ignoring_errors([shared = shared_, flag, current_pos] {
        const auto caret = shared->deps.caret_position ? shared->deps.caret_position() : std::nullopt;
        if (caret && *caret == current_pos && !flag->load() && shared->deps.sound_queue)
            play_key_click(*shared->deps.sound_queue);
    });
    shared_->deps.tts_queue->put(msg::SPEAK_PURGE_WITH_HANDLE{char_to_speak, [](long) {}, std::move(on_done)});
}

std::shared_ptr<std::atomic<bool>> SpeechCalls::_last_char_interrupted() const {
    std::lock_guard<std::mutex> lock(char_mutex_);
    return last_char_interrupted_;
}

}  // namespace vontra
