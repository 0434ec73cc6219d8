/*
 * Simulates speech with a deadline instead of sound: Speak moves speaking_until_ forward by the
 * computed length of the text, and RunningState and WaitUntilDone compare the clock with it.
 * Speaking and changes of settings become Call records in a SpeechRecording, which keeps them in
 * memory, can log them as JSON lines and wakes waiting tests. The engine's speech methods begin
 * with check(), through which a test makes a method throw by name. Engine and recording have
 * separate mutexes, and Speak releases its own before it adds the record.
 */
#include "platform/recording_speech_engine.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "core/codepoints.h"
#include "platform/speech_markup.h"

namespace vontra {

namespace {

std::string to_json_line(const SpeechRecording::Call& c) {
    nlohmann::ordered_json j;
    // Rounded to whole milliseconds: 1.23456 is logged as 1.235.
    j["t"] = std::round(c.t * 1000.0) / 1000.0;
    j["call"] = c.call;
    if (c.call == "Speak") {
        j["text"] = c.text;
        j["flags"] = c.flags;
        j["markup"] = c.markup;
        j["spoken"] = c.spoken;
        // A missing pitch is written as null, so the key is present in every Speak line.
        j["pitch"] = c.pitch ? nlohmann::ordered_json(*c.pitch) : nlohmann::ordered_json(nullptr);
        j["cut"] = c.cut;
        j["stream"] = c.stream;
    } else if (c.call == "GetVoices") {
        j["text"] = c.text;
    }
    j["voice"] = c.voice;
    j["rate"] = c.rate;
    j["volume"] = c.volume;
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw and lose the record.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

SpeechRecording::SpeechRecording(std::string log_path) : start_(std::chrono::steady_clock::now()) {
    // Mode "w" empties a log left from an earlier run. If the file cannot be opened, log_ stays
    // null and calls are kept in memory only.
    if (!log_path.empty()) log_ = std::fopen(log_path.c_str(), "w");
}

SpeechRecording::~SpeechRecording() {
    if (log_) std::fclose(log_);
}

double SpeechRecording::seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SpeechRecording::add(Call call) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Written inside the lock so that the lines have the same order as calls_, and flushed
        // each time so that the log can be read while the program is still running.
        if (log_) {
            std::string line = to_json_line(call);
            line.push_back('\n');
            std::fwrite(line.data(), 1, line.size(), log_);
            std::fflush(log_);
        }
        calls_.push_back(std::move(call));
    }
    changed_.notify_all();
}

std::vector<SpeechRecording::Call> SpeechRecording::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

std::vector<SpeechRecording::Call> SpeechRecording::speaks() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Call> out;
    for (const auto& c : calls_)
        if (c.call == "Speak") out.push_back(c);
    return out;
}

bool SpeechRecording::wait_for(const std::function<bool(const std::vector<Call>&)>& done,
                               std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate runs with mutex_ held, so it must look only at the vector it is given: calling
    // calls() or speaks() on this recording from it would deadlock.
    return changed_.wait_for(lock, timeout, [&] { return done(calls_); });
}

void SpeechRecording::set_failing(const std::string& method, bool failing) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failing)
        failing_.insert(method);
    else
        failing_.erase(method);
}

bool SpeechRecording::is_failing(const std::string& method) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failing_.count(method) > 0;
}

std::shared_ptr<SpeechRecording> shared_recording(const std::string& log_path) {
    static std::mutex mutex;
    // Weak pointers, so the map does not keep a recording alive: the log is closed when its last
    // holder goes, and a later request for the same path starts a new recording.
    static std::map<std::string, std::weak_ptr<SpeechRecording>> recordings;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = recordings[log_path];
    if (auto r = slot.lock()) return r;
    auto r = std::make_shared<SpeechRecording>(log_path);
    slot = r;
    return r;
}

std::vector<VoiceToken> RecordingSpeechEngine::default_voices() {
    return {
        {"rec/cs", "Czech", "Czech", "405"},
        {"rec/en-us", "English (America)", "English (America)", "409"},
        {"rec/sk", "Slovak", "Slovak", "41B"},
        {"rec/es", "Spanish (Spain)", "Spanish (Spain)", "40A"},
    };
}

RecordingSpeechEngine::RecordingSpeechEngine(Options options) : options_(std::move(options)) {
    if (!options_.recording) options_.recording = std::make_shared<SpeechRecording>();
    if (options_.voices.empty()) throw SpeechEngineError("no voices are installed");
    // The first voice stands unless one matches the default language: "en" looks for
    // "Language=409", while a language not in the table keeps the first voice.
    voice_ = options_.voices.front();
    static const std::map<std::string, std::string> ids = {{"cs", "405"}, {"en", "409"}, {"sk", "41B"},
                                                           {"es", "40A"}};
    if (auto it = ids.find(options_.default_language); it != ids.end())
        for (const auto& v : options_.voices)
            if (voice_qualifies(v, "Language=" + it->second)) {
                voice_ = v;
                break;
            }
}

void RecordingSpeechEngine::check(const char* method) const {
    if (options_.recording->is_failing(method))
        throw SpeechEngineError(std::string("simulated failure of ") + method);
}

// Copies the settings as they are at this moment, so the setters call it after assigning the new
// value.
SpeechRecording::Call RecordingSpeechEngine::settings_call(const char* name) const {
    SpeechRecording::Call c;
    c.t = options_.recording->seconds();
    c.call = name;
    c.voice = voice_.description;
    c.rate = rate_;
    c.volume = volume_;
    return c;
}

std::vector<VoiceToken> RecordingSpeechEngine::GetVoices(std::string_view required_attributes) {
    check("GetVoices");
    std::vector<VoiceToken> out;
    for (const auto& v : options_.voices)
        if (voice_qualifies(v, required_attributes)) out.push_back(v);
    // Only look-ups with a filter are recorded; a plain listing of all voices leaves no trace.
    if (!required_attributes.empty()) {
        auto c = settings_call("GetVoices");
        c.text = std::string(required_attributes);
        options_.recording->add(std::move(c));
    }
    return out;
}

VoiceToken RecordingSpeechEngine::Voice() {
    check("Voice");
    return voice_;
}

void RecordingSpeechEngine::SetVoice(const VoiceToken& voice) {
    check("SetVoice");
    voice_ = voice;
    options_.recording->add(settings_call("SetVoice"));
}

int RecordingSpeechEngine::Rate() {
    check("Rate");
    return rate_;
}

void RecordingSpeechEngine::SetRate(int rate) {
    check("SetRate");
    require_in_range(rate, -10, 10, "rate");
    rate_ = rate;
    options_.recording->add(settings_call("SetRate"));
}

int RecordingSpeechEngine::Volume() {
    check("Volume");
    return volume_;
}

void RecordingSpeechEngine::SetVolume(int volume) {
    check("SetVolume");
    require_in_range(volume, 0, 100, "volume");
    volume_ = volume;
    options_.recording->add(settings_call("SetVolume"));
}

long RecordingSpeechEngine::Speak(std::string_view text, unsigned flags) {
    check("Speak");
    auto c = settings_call("Speak");
    c.text = std::string(text);
    c.flags = flags;
    // The plain flag wins over the markup flag; with neither, the text itself decides.
    c.markup = (flags & speak_flags::plain)    ? false
               : (flags & speak_flags::markup) ? true
                                               : looks_like_markup(text);
    long break_ms = 0;
    if (c.markup) {
        MarkupSummary s = summarize_markup(text);
        c.spoken = std::move(s.spoken);
        c.pitch = s.pitch;
        break_ms = s.break_ms;
    } else {
        c.spoken = c.text;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto now = Clock::now();
        c.stream = ++stream_;
        // A purge pulls the deadline back to now, which drops whatever was sounding or queued.
        // min() leaves a deadline already past as it is, and cut is true only when something was
        // still sounding.
        if (flags & speak_flags::purge) {
            c.cut = speaking_until_ > now;
            speaking_until_ = std::min(speaking_until_, now);
        }
        // Empty text adds no time, so with the purge flag it only stops speech, yet it still gets
        // a stream number and a record.
        if (!text.empty() && !options_.never_speaks) {
            // Ten characters at 60 ms take 600 ms at rate 0, 200 ms at rate 10 and 1800 ms at rate
            // -10. Markup pauses are added unscaled.
            double ms = static_cast<double>(count_code_points(c.spoken)) * options_.ms_per_char *
                            std::pow(3.0, -rate_ / 10.0) +
                        static_cast<double>(break_ms);
            // Without a purge, utterances queue: with 400 ms left to sound, a new one of 600 ms
            // ends 1000 ms from now.
            auto start = std::max(speaking_until_, now);
            speaking_until_ = start + std::chrono::microseconds(std::lround(ms * 1000.0));
        }
    }
    // Wakes threads in WaitUntilDone, since a purge may have brought the deadline forward.
    changed_.notify_all();
    long stream = c.stream;
    // Added before the blocking wait, so a test sees the call while the speaker is still waiting.
    // A simulated failure of WaitUntilDone therefore makes a synchronous Speak throw after it was
    // recorded.
    options_.recording->add(std::move(c));
    if (!(flags & speak_flags::asynchronous)) WaitUntilDone(-1);
    return stream;
}

int RecordingSpeechEngine::RunningState() {
    check("RunningState");
    std::lock_guard<std::mutex> lock(mutex_);
    return Clock::now() < speaking_until_ ? running_state::speaking : running_state::done;
}

bool RecordingSpeechEngine::WaitUntilDone(long milliseconds) {
    check("WaitUntilDone");
    std::unique_lock<std::mutex> lock(mutex_);
    // A negative time means no limit; zero just tests the state and returns at once.
    auto limit = milliseconds < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        auto now = Clock::now();
        if (now >= speaking_until_) return true;
        if (now >= limit) return false;
        // Each wake-up reads speaking_until_ afresh, because another Speak can move it either way
        // during the wait. Sleeping until the earlier of the two times lets the checks above tell
        // finished from timed out.
        changed_.wait_until(lock, std::min(speaking_until_, limit));
    }
}

}  // namespace vontra
