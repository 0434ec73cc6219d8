#include "platform/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>

namespace vontra {

namespace {

// SDL_mixer keeps one device for the whole process.
std::mutex g_sdl_mutex;
bool g_sdl_in_use = false;

}  // namespace

struct AudioDevice::State {
    State(Options o, std::shared_ptr<Clock> c)
        : options(o),
          clock(std::move(c)),
          mixer(AudioFormat{o.rate, o.channels}, o.mixing_channels),
          buffers_before_sleep(
              std::max<long long>(1, o.sleep_after_silence.count() * o.rate / 1000 / std::max(1, o.buffer_frames))) {
        epoch = clock->now();
    }

    // The audio callback.
    static void mix_callback(void* udata, Uint8* stream, int len) {
        auto* state = static_cast<State*>(udata);
        const int frame_bytes = static_cast<int>(sizeof(int16_t)) * state->mixer.format().channels;
        state->mixer.mix(reinterpret_cast<int16_t*>(stream), len / frame_bytes);
        // Counts the buffers of silence in a row; after enough of them the
        // keeper is told (once), since the device cannot be closed from here.
        if (!state->mixer.idle()) {
            state->silent_buffers = 0;
        } else if (++state->silent_buffers == state->buffers_before_sleep) {
            {
                std::lock_guard<std::mutex> lock(state->keeper_mutex);
                state->silence_reported = true;
            }
            state->keeper_cv.notify_one();
        }
    }

    // With g_sdl_mutex and mutex held: the sound card opened and the mixer
    // hooked in.
    bool open_sound_card() {
        const Options& o = options;
        // No format changes allowed: SDL converts to the sound card itself,
        // so our samples and loops stay exactly as made.
        if (Mix_OpenAudioDevice(o.rate, AUDIO_S16SYS, o.channels, o.buffer_frames, nullptr, 0) != 0) return false;
        // Everything is mixed by our mixer, in the slot SDL_mixer keeps for
        // a music player; its own channels stay unused.
        Mix_HookMusic(mix_callback, this);
        return true;
    }
    void close_sound_card() {
        Mix_HookMusic(nullptr, nullptr);
        Mix_CloseAudio();
    }

    // The keeper, after the silence was reported: lets the sound card go
    // if nothing sounds still.
    void sleep_if_silent() {
        std::lock_guard<std::mutex> sdl_lock(g_sdl_mutex);
        std::lock_guard<std::mutex> lock(mutex);
        if (!open || sleeping || !mixer.idle()) return;
        close_sound_card();
        sleeping = true;
    }

    // After a sound was queued: takes the sound card again if it was let
    // go. Queued first and woken after, under the lock sleep_if_silent
    // holds while it decides, so no sound is left on a sleeping card.
    void wake() {
        std::lock_guard<std::mutex> sdl_lock(g_sdl_mutex);
        std::lock_guard<std::mutex> lock(mutex);
        if (!open || !sleeping) return;
        silent_buffers = 0;  // the audio thread is not running now
        sleeping = false;
        if (open_sound_card()) return;
        // The sound card went away meanwhile: on without sound.
        error = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_sdl_in_use = false;
        open = false;
        restart_virtual_time();
    }

    void pump() {
        std::lock_guard<std::mutex> lock(mutex);
        if (open) return;
        auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(clock->now() - epoch).count();
        if (elapsed <= 0) return;
        constexpr int64_t kNs = 1'000'000'000;
        const int64_t target = elapsed / kNs * options.rate + elapsed % kNs * options.rate / kNs;
        if (target > frames_done) {
            mixer.advance(target - frames_done);
            frames_done = target;
        }
    }

    // Starts virtual time from now (after the sound card went away).
    void restart_virtual_time() {
        epoch = clock->now();
        frames_done = 0;
    }

    const Options options;
    const std::shared_ptr<Clock> clock;
    AudioMixer mixer;
    const long long buffers_before_sleep;
    long long silent_buffers = 0;  // the audio thread's
    std::mutex keeper_mutex;       // guards the two fields below
    std::condition_variable keeper_cv;
    bool silence_reported = false;
    bool keeper_stop = false;
    std::mutex mutex;  // guards the fields below
    bool open = false;
    bool sleeping = false;  // open, the sound card let go for the silence
    std::string error;
    Clock::time_point epoch;
    int64_t frames_done = 0;
};

AudioDevice::AudioDevice(Options options, std::shared_ptr<Clock> clock)
    : clock_(clock ? std::move(clock) : Clock::system()),
      state_(std::make_shared<State>(options, clock_)) {}

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::open() {
    {
        std::lock_guard<std::mutex> sdl_lock(g_sdl_mutex);
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->open) return true;
        auto fail = [&](std::string why) {
            state_->error = std::move(why);
            return false;
        };
        if (g_sdl_in_use) return fail("the audio device is already open");
        // SDL would turn SIGINT and SIGTERM into events of its own that nobody
        // reads here, and the program could no longer be ended by them.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(SDL_GetError());
        state_->silent_buffers = 0;
        if (!state_->open_sound_card()) {
            std::string why = Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return fail(why);
        }
        g_sdl_in_use = true;
        state_->open = true;
        state_->sleeping = false;
        state_->error.clear();
    }
    {
        std::lock_guard<std::mutex> lock(state_->keeper_mutex);
        state_->keeper_stop = false;
        state_->silence_reported = false;
    }
    if (!keeper_.joinable()) keeper_ = std::thread([this] { sleep_keeper(); });
    return true;
}

void AudioDevice::sleep_keeper() {
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.keeper_mutex);
    for (;;) {
        s.keeper_cv.wait(lock, [&] { return s.keeper_stop || s.silence_reported; });
        if (s.keeper_stop) return;
        s.silence_reported = false;
        lock.unlock();
        s.sleep_if_silent();
        lock.lock();
    }
}

void AudioDevice::close() {
    // The keeper first, outside the locks it takes itself.
    {
        std::lock_guard<std::mutex> lock(state_->keeper_mutex);
        state_->keeper_stop = true;
    }
    state_->keeper_cv.notify_one();
    if (keeper_.joinable()) keeper_.join();
    {
        std::lock_guard<std::mutex> sdl_lock(g_sdl_mutex);
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->open) {
            if (!state_->sleeping) state_->close_sound_card();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            g_sdl_in_use = false;
            state_->open = false;
            state_->sleeping = false;
            state_->restart_virtual_time();
        }
    }
    state_->mixer.halt_all();
}

bool AudioDevice::is_open() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->open;
}

bool AudioDevice::is_sleeping() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->open && state_->sleeping;
}

std::string AudioDevice::open_error() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->error;
}

AudioFormat AudioDevice::format() const { return state_->mixer.format(); }

int AudioDevice::mixing_channels() const { return state_->mixer.channels(); }

void AudioDevice::pump() { state_->pump(); }

SamplePtr AudioDevice::load_wav(const std::filesystem::path& path) {
    SDL_AudioSpec wav_format;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &wav_format, &buf, &len)) throw AudioError(SDL_GetError());
    const AudioFormat fmt = format();
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav_format.format, wav_format.channels, wav_format.freq, AUDIO_S16SYS,
                          static_cast<Uint8>(fmt.channels), fmt.rate) < 0) {
        std::string why = SDL_GetError();
        SDL_FreeWAV(buf);
        throw AudioError(why);
    }
    std::vector<Uint8> bytes(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(bytes.data(), buf, len);
    SDL_FreeWAV(buf);
    size_t out_len = len;
    if (cvt.needed) {
        cvt.buf = bytes.data();
        cvt.len = static_cast<int>(len);
        if (SDL_ConvertAudio(&cvt) != 0) throw AudioError(SDL_GetError());
        out_len = static_cast<size_t>(cvt.len_cvt);
    }
    SampleData data;
    data.rate = fmt.rate;
    data.channels = fmt.channels;
    data.samples.resize(out_len / sizeof(int16_t));
    std::memcpy(data.samples.data(), bytes.data(), data.samples.size() * sizeof(int16_t));
    if (data.frames() == 0) throw AudioError("the sound holds no audio data");
    return std::make_shared<Sample>(std::move(data));
}

SamplePtr AudioDevice::make_sample(SampleData data) {
    const AudioFormat fmt = format();
    if (data.channels <= 0 || data.frames() == 0) throw AudioError("the sound holds no audio data");
    if (data.rate != fmt.rate) throw AudioError("the sound's sample rate differs from the device's");
    if (data.channels != fmt.channels) {
        // Mono to every channel, or the first channels of a wider frame.
        SampleData out;
        out.rate = fmt.rate;
        out.channels = fmt.channels;
        const size_t frames = data.frames();
        out.samples.resize(frames * static_cast<size_t>(fmt.channels));
        for (size_t f = 0; f < frames; ++f)
            for (int c = 0; c < fmt.channels; ++c)
                out.samples[f * fmt.channels + c] = data.samples[f * data.channels + std::min(c, data.channels - 1)];
        data = std::move(out);
    }
    return std::make_shared<Sample>(std::move(data));
}

std::optional<int> AudioDevice::play(const SamplePtr& sample, bool loop) {
    pump();
    std::optional<int> channel = state_->mixer.play(sample, loop);
    if (channel) state_->wake();
    return channel;
}

bool AudioDevice::is_playing(int channel) {
    pump();
    return state_->mixer.is_playing(channel);
}

void AudioDevice::halt_all() {
    pump();
    state_->mixer.halt_all();
}

int AudioDevice::playing_channels() {
    pump();
    return state_->mixer.playing_channels();
}

std::vector<SamplePtr> AudioDevice::playing_samples() {
    pump();
    return state_->mixer.playing_samples();
}

void AudioDevice::set_output_monitor(std::function<void(const int16_t* out, int frames)> monitor) {
    state_->mixer.set_output_monitor(std::move(monitor));
}

std::shared_ptr<PcmStream> AudioDevice::open_stream(int rate, int channels) {
    auto stream = state_->mixer.open_stream(rate, channels);
    std::weak_ptr<State> weak = state_;
    stream->pump_ = [weak] {
        if (auto s = weak.lock()) s->pump();
    };
    stream->wake_ = [weak] {
        if (auto s = weak.lock()) s->wake();
    };
    return stream;
}

}  // namespace vontra
