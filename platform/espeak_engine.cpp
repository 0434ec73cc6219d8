#include "platform/espeak_engine.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/speech_markup.h"

namespace vontra {

namespace {

using Clock = std::chrono::steady_clock;

// Language ids of the voices' "Language" attribute: the primary language
// in the low ten bits, the region above (default region 1).
struct LangId {
    const char* code;
    unsigned id;
};
constexpr LangId kRegionalIds[] = {
    {"en-gb", 0x809}, {"en-us", 0x409}, {"en-029", 0x2409}, {"es-419", 0x580A}, {"es-mx", 0x80A},
    {"pt", 0x816},    {"pt-br", 0x416}, {"fr-be", 0x80C},   {"fr-ch", 0x100C},  {"de-ch", 0x807},
    {"cmn", 0x804},   {"yue", 0xC04},   {"nb", 0x414},      {"sr", 0x81A},      {"bs", 0x141A},
};
constexpr LangId kPrimaryIds[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
    {"el", 0x08}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E},
    {"is", 0x0F}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"no", 0x14}, {"pl", 0x15},
    {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C}, {"sv", 0x1D}, {"th", 0x1E},
    {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"et", 0x25},
    {"lv", 0x26}, {"lt", 0x27}, {"fa", 0x29}, {"vi", 0x2A}, {"hy", 0x2B}, {"az", 0x2C}, {"eu", 0x2D},
    {"mk", 0x2F}, {"af", 0x36}, {"ka", 0x37}, {"hi", 0x39}, {"mt", 0x3A}, {"ga", 0x3C}, {"ms", 0x3E},
    {"kk", 0x3F}, {"sw", 0x41}, {"bn", 0x45}, {"ta", 0x49}, {"cy", 0x52},
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::optional<unsigned> language_id(std::string_view code) {
    std::string c = lower(code);
    for (const auto& e : kRegionalIds)
        if (c == e.code) return e.id;
    std::string primary = c.substr(0, c.find('-'));
    for (const auto& e : kPrimaryIds)
        if (primary == e.code) return e.id | 0x400;
    return std::nullopt;
}

// One installed espeak-ng voice with its languages by priority.
struct EspeakVoice {
    VoiceToken token;
    std::vector<std::pair<int, std::string>> languages;  // (priority, code)
};

// espeak-ng is one instance per process: it is initialised once and stays.
// Its initialisation sets the process's LC_CTYPE (to C.UTF-8), which it no
// longer needs (it classifies characters with tables of its own): the
// locale is put back as the toolkit and the program set it.
struct EspeakLibrary {
    bool ok = false;
    std::string error;
    int sample_rate = 22050;
    std::vector<EspeakVoice> voices;
};

const EspeakLibrary& espeak_library() {
    static const EspeakLibrary lib = [] {
        EspeakLibrary l;
        const char* ctype = std::setlocale(LC_CTYPE, nullptr);
        const std::string saved_ctype = ctype ? ctype : "C";
        espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        espeak_ng_STATUS st = espeak_ng_Initialize(&context);
        std::setlocale(LC_CTYPE, saved_ctype.c_str());
        if (st == ENS_OK) st = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 20, nullptr);
        if (st != ENS_OK) {
            char buf[512] = {};
            espeak_ng_GetStatusCodeMessage(st, buf, sizeof buf);
            l.error = std::string("espeak-ng: ") + buf;
            espeak_ng_ClearErrorContext(&context);
            return l;
        }
        l.sample_rate = espeak_ng_GetSampleRate();
        const espeak_VOICE** list = espeak_ListVoices(nullptr);
        for (size_t i = 0; list && list[i]; ++i) {
            const espeak_VOICE* v = list[i];
            if (!v->name || !v->identifier) continue;
            EspeakVoice ev;
            ev.token.id = v->identifier;
            ev.token.description = v->name;
            ev.token.name = v->name;
            // `languages`: a priority byte, a language name, a zero byte; repeated, then a zero.
            std::vector<unsigned> ids;
            for (const char* p = v->languages; p && *p;) {
                int priority = static_cast<unsigned char>(*p);
                std::string code(p + 1);
                p += code.size() + 2;
                ev.languages.emplace_back(priority, lower(code));
                if (auto id = language_id(code); id && std::find(ids.begin(), ids.end(), *id) == ids.end())
                    ids.push_back(*id);
            }
            for (unsigned id : ids) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%X", id);
                if (!ev.token.language.empty()) ev.token.language += ';';
                ev.token.language += hex;
            }
            l.voices.push_back(std::move(ev));
        }
        if (l.voices.empty()) {
            l.error = "espeak-ng: no voices are installed";
            return l;
        }
        l.ok = true;
        return l;
    }();
    return lib;
}

// The voice espeak-ng itself would pick for a language: the lowest priority
// number among the voices that list it, else the first voice.
const VoiceToken& default_voice(const EspeakLibrary& lib, std::string_view language) {
    std::string code = lower(language);
    const EspeakVoice* best = nullptr;
    int best_priority = 1 << 30;
    for (const auto& v : lib.voices)
        for (const auto& [priority, c] : v.languages)
            if (c == code && priority < best_priority) {
                best = &v;
                best_priority = priority;
            }
    if (!best && code != "en") return default_voice(lib, "en");
    return best ? best->token : lib.voices.front().token;
}

}  // namespace

// One engine's way to the ear: its output, and a count of its cuts that
// makes whatever was synthesised before a cut stale.
struct EspeakChannel {
    std::unique_ptr<SpeechOutput> output;
    std::atomic<uint64_t> generation{0};
};

namespace {

struct Job {
    std::shared_ptr<EspeakChannel> channel;
    uint64_t generation = 0;  // the channel's count when the job was queued
    std::string text;
    bool ssml = false;
    bool opens_with_pause = false;  // the text asks for a pause before its first word
    std::string voice_id;
    int words_per_minute = 175;
    int volume = 100;
    std::function<void(const int16_t*, size_t)> tap;
};

}  // namespace

void prepare_espeak_library() { (void)espeak_library(); }

int espeak_words_per_minute(int rate) {
    double wpm = 175.0 * std::pow(3.0, rate / 10.0);
    return std::clamp(static_cast<int>(std::lround(wpm)), 80, 450);
}

// The synthesis thread, shared by every EspeakEngine alive at one time
// (espeak-ng is one per process). Each engine has its own channel.
class EspeakBackend {
public:
    static std::shared_ptr<EspeakBackend> acquire() {
        static std::mutex mutex;
        static std::weak_ptr<EspeakBackend> current;
        std::lock_guard<std::mutex> lock(mutex);
        if (auto b = current.lock()) return b;
        const EspeakLibrary& lib = espeak_library();
        if (!lib.ok) throw SpeechEngineError(lib.error);
        std::shared_ptr<EspeakBackend> b(new EspeakBackend(lib.sample_rate));
        current = b;
        return b;
    }

    ~EspeakBackend() {
        {
            std::lock_guard<std::mutex> lock(m_);
            quit_ = true;
        }
        work_cv_.notify_all();
        space_cv_.notify_all();
        if (synth_thread_.joinable()) synth_thread_.join();
        g_backend = nullptr;
    }

    int sample_rate() const { return sample_rate_; }

    void enqueue(Job job) {
        {
            std::lock_guard<std::mutex> lock(m_);
            job.generation = job.channel->generation;
            pending_.push_back(std::move(job));
        }
        work_cv_.notify_one();
    }

    // Cuts what the channel sounds and drops what it has waiting. Under the
    // lock, so that no block of the cut utterance reaches the output after.
    void purge(EspeakChannel& channel) {
        {
            std::lock_guard<std::mutex> lock(m_);
            ++channel.generation;
            std::erase_if(pending_, [&](const Job& j) { return j.channel.get() == &channel; });
            channel.output->clear();
        }
        space_cv_.notify_all();
        synthesis_done_.notify_all();
    }

    bool running(EspeakChannel& channel) {
        std::lock_guard<std::mutex> lock(m_);
        return !synthesis_over_locked(channel) || channel.output->pending_frames() > 0;
    }

    bool wait_until_done(EspeakChannel& channel, long milliseconds) {
        auto limit = milliseconds < 0 ? std::chrono::hours(24) : std::chrono::milliseconds(milliseconds);
        auto deadline = Clock::now() + limit;
        {
            std::unique_lock<std::mutex> lock(m_);
            if (!synthesis_done_.wait_until(lock, deadline, [&] { return synthesis_over_locked(channel); }))
                return false;
        }
        auto left = deadline - Clock::now();
        return channel.output->wait_drained(left > Clock::duration::zero() ? left : Clock::duration::zero());
    }

private:
    explicit EspeakBackend(int sample_rate) : sample_rate_(sample_rate), high_water_frames_(sample_rate / 5) {
        g_backend = this;
        espeak_SetSynthCallback(&EspeakBackend::synth_callback);
        synth_thread_ = std::thread([this] { synth_loop(); });
    }

    static bool stale(const Job& job) { return job.channel->generation != job.generation; }

    bool synthesis_over_locked(const EspeakChannel& channel) const {
        for (const auto& j : pending_)
            if (j.channel.get() == &channel) return false;
        return !(synthesizing_ && current_.channel.get() == &channel && !stale(current_));
    }

    void synth_loop() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            work_cv_.wait(lock, [&] { return quit_ || !pending_.empty(); });
            if (quit_) return;
            current_ = std::move(pending_.front());
            pending_.pop_front();
            synthesizing_ = true;
            lock.unlock();
            synthesize();
            lock.lock();
            synthesizing_ = false;
            current_ = Job{};
            synthesis_done_.notify_all();
        }
    }

    void synthesize() {
        if (current_.voice_id != loaded_voice_) {
            if (espeak_ng_SetVoiceByName(current_.voice_id.c_str()) == ENS_OK) loaded_voice_ = current_.voice_id;
        }
        espeak_ng_SetParameter(espeakRATE, current_.words_per_minute, 0);
        espeak_ng_SetParameter(espeakPITCH, 50, 0);
        // espeak-ng opens an utterance with some exact silence: about 12 ms
        // of its own, and before a first plosive (p, t, k) its closure, 49 ms
        // at the default rate and over 100 ms at the slowest with a raised
        // pitch. Nothing of it is heard before the first sound, so it is
        // dropped and speech starts sooner; a pause the text asks for at its
        // start keeps its length (only espeak-ng's own 15 ms go).
        lead_in_left_ = sample_rate_ * (current_.opens_with_pause ? 15 : 250) / 1000;
        unsigned flags = espeakCHARS_UTF8 | (current_.ssml ? espeakSSML : 0);
        espeak_ng_Synthesize(current_.text.c_str(), current_.text.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr,
                             nullptr);
    }

    static int synth_callback(short* wav, int count, espeak_EVENT*) {
        return g_backend ? g_backend->on_samples(wav, count) : 1;
    }

    // On the synthesis thread: one block of espeak-ng's samples. 1 stops the synthesis.
    int on_samples(const short* wav, int count) {
        if (stale(current_)) return 1;
        if (!wav || count <= 0) return 0;
        while (count > 0 && lead_in_left_ > 0 && *wav == 0) {
            ++wav;
            --count;
            --lead_in_left_;
        }
        if (count <= 0) return 0;
        lead_in_left_ = 0;
        scaled_.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) scaled_[i] = static_cast<int16_t>(wav[i] * current_.volume / 100);
        if (current_.tap) current_.tap(scaled_.data(), scaled_.size());
        SpeechOutput& output = *current_.channel->output;
        std::unique_lock<std::mutex> lock(m_);
        // Keeps synthesis a short way ahead of playback: a cut then has
        // little to throw away, and the running state stays true to the sound.
        while (!quit_ && !stale(current_) && output.pending_frames() > high_water_frames_)
            space_cv_.wait_for(lock, std::chrono::milliseconds(10));
        if (quit_ || stale(current_)) return 1;
        output.write(scaled_.data(), scaled_.size());
        return 0;
    }

    static inline EspeakBackend* g_backend = nullptr;

    const int sample_rate_;
    const size_t high_water_frames_;  // 200 ms
    std::mutex m_;
    std::condition_variable work_cv_;         // the synthesis thread: a job, or the end
    std::condition_variable space_cv_;        // synthesis waiting for playback: a cut, or the end
    std::condition_variable synthesis_done_;  // WaitUntilDone: a job is over, or cut
    std::deque<Job> pending_;
    Job current_;  // written under m_ by the synthesis thread, which alone reads it unlocked
    bool synthesizing_ = false;
    bool quit_ = false;

    // Synthesis thread only.
    std::string loaded_voice_;
    std::vector<int16_t> scaled_;
    int lead_in_left_ = 0;  // samples of leading silence that may still be dropped
    std::thread synth_thread_;
};

EspeakEngine::EspeakEngine(Options options) : options_(std::move(options)) {
    backend_ = EspeakBackend::acquire();
    channel_ = std::make_shared<EspeakChannel>();
    if (options_.make_output) channel_->output = options_.make_output(backend_->sample_rate());
    if (!channel_->output) channel_->output = make_silent_speech_output(backend_->sample_rate());
    voice_ = default_voice(espeak_library(), options_.default_language);
}

EspeakEngine::~EspeakEngine() { backend_->purge(*channel_); }

std::vector<VoiceToken> EspeakEngine::GetVoices(std::string_view required_attributes) {
    std::vector<VoiceToken> out;
    for (const auto& v : espeak_library().voices)
        if (voice_qualifies(v.token, required_attributes)) out.push_back(v.token);
    return out;
}

VoiceToken EspeakEngine::Voice() { return voice_; }

void EspeakEngine::SetVoice(const VoiceToken& voice) {
    for (const auto& v : espeak_library().voices)
        if (v.token.id == voice.id) {
            voice_ = v.token;
            return;
        }
    throw SpeechEngineError("unknown voice: " + voice.description);
}

int EspeakEngine::Rate() { return rate_; }

void EspeakEngine::SetRate(int rate) {
    require_in_range(rate, -10, 10, "rate");
    rate_ = rate;
}

int EspeakEngine::Volume() { return volume_; }

void EspeakEngine::SetVolume(int volume) {
    require_in_range(volume, 0, 100, "volume");
    volume_ = volume;
}

long EspeakEngine::Speak(std::string_view text, unsigned flags) {
    long stream = ++stream_;
    if (flags & speak_flags::purge) backend_->purge(*channel_);
    if (!text.empty()) {
        bool is_markup = (flags & speak_flags::plain)    ? false
                         : (flags & speak_flags::markup) ? true
                                                         : looks_like_markup(text);
        Job job;
        job.channel = channel_;
        job.text = is_markup ? markup_to_espeak_ssml(text) : std::string(text);
        job.ssml = is_markup;
        job.opens_with_pause = is_markup && opens_with_pause(text);
        job.voice_id = voice_.id;
        job.words_per_minute = espeak_words_per_minute(rate_);
        job.volume = volume_;
        job.tap = options_.sample_tap;
        backend_->enqueue(std::move(job));
    }
    if (!(flags & speak_flags::asynchronous)) backend_->wait_until_done(*channel_, -1);
    return stream;
}

int EspeakEngine::RunningState() { return backend_->running(*channel_) ? running_state::speaking : running_state::done; }

bool EspeakEngine::WaitUntilDone(long milliseconds) { return backend_->wait_until_done(*channel_, milliseconds); }

int EspeakEngine::sample_rate() const { return backend_->sample_rate(); }

}  // namespace vontra
