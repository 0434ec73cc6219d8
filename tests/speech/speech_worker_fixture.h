// The speech worker under test: a worker on the recording engine, a
// stand-in GUI thread for what it posts, and the notices it reports.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/recording_speech_engine.h"
#include "speech/speech_worker.h"

namespace vontra::testing {

using namespace std::chrono_literals;
using Calls = std::vector<SpeechRecording::Call>;

// A stand-in GUI thread: runs posted tasks in order, unless held.
class GuiThread {
public:
    GuiThread() : thread_([this] { run(); }) {}
    ~GuiThread() {
        tasks_.put(nullptr);
        thread_.join();
    }
    void post(std::function<void()> task) { tasks_.put(std::move(task)); }
    std::thread::id id() const { return thread_.get_id(); }
    // Runs everything posted so far.
    void flush() {
        auto done = make_event();
        post([done] { done->set(); });
        done->wait_for(2s);
    }

private:
    void run() {
        while (auto task = tasks_.get())
            if (task) task();
            else return;
    }
    Queue<std::function<void()>> tasks_;
    std::thread thread_;
};

constexpr double kMsPerChar = 2;

class SpeechWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { timings.blocking_start_grace = 150ms; timings.handle_start_wait = 60ms; }

    void start(std::function<std::unique_ptr<SpeechEngine>()> make = {}) {
        SpeechWorker::Dependencies d;
        d.tts_queue = queue;
        d.tts_interrupt_event = interrupt;
        d.tts_thread_stop_event = stop_event;
        d.make_speaker = make ? std::move(make) : [this] {
            RecordingSpeechEngine::Options o;
            o.recording = recording;
            o.ms_per_char = kMsPerChar;
            o.never_speaks = never_speaks;
            return std::unique_ptr<SpeechEngine>(std::make_unique<RecordingSpeechEngine>(std::move(o)));
        };
        d.call_after = [this](std::function<void()> f) {
            if (gui_held) held.push_back(std::move(f));
            else gui.post(std::move(f));
        };
        d.voice_settings = voice_settings;
        d.notify = [this](const std::string& m) {
            std::lock_guard<std::mutex> lock(notes_mutex);
            notes.push_back(m);
        };
        worker = std::make_unique<SpeechWorker>(std::move(d), timings);
        worker->start();
    }

    void put(SpeechMessage m) { queue->put(std::move(m)); }
    // Every item taken so far has been completed.
    bool drained(std::chrono::milliseconds limit = 3s) { return queue->join_for(limit); }
    Calls speaks() const { return recording->speaks(); }
    bool wait_speaks(size_t n, std::chrono::milliseconds limit = 2s) {
        return recording->wait_for([n](const Calls& c) {
            size_t k = 0;
            for (const auto& x : c) k += x.call == "Speak";
            return k >= n;
        }, limit);
    }
    std::vector<std::string> notes_seen() {
        gui.flush();
        std::lock_guard<std::mutex> lock(notes_mutex);
        return notes;
    }
    // A callback that records whether it ran on the GUI thread.
    std::function<void()> on_gui(EventPtr ran) {
        return [this, ran] {
            if (std::this_thread::get_id() == gui.id()) ran->set();
        };
    }

    std::shared_ptr<SpeechRecording> recording = std::make_shared<SpeechRecording>();
    std::shared_ptr<TtsQueue> queue = std::make_shared<TtsQueue>();
    EventPtr interrupt = make_event();
    EventPtr stop_event = make_event();
    SpeechWorkerTimings timings;
    bool never_speaks = false;
    std::function<VoiceSettings()> voice_settings;  // the settings the worker starts with
    std::atomic<bool> gui_held{false};
    std::vector<std::function<void()>> held;  // posts while the GUI is held (worker thread only)
    std::mutex notes_mutex;
    std::vector<std::string> notes;
    // Destroyed before the notes its tasks write: the worker first, then
    // this thread, once it has run what the worker posted.
    GuiThread gui;
    std::unique_ptr<SpeechWorker> worker;
};

inline std::string text_of(size_t chars) { return std::string(chars, 'x'); }


}  // namespace vontra::testing
