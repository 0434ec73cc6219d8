// Recording test doubles for everything the interpreter is given: every
// callback logs its calls (thread-safe, since runs call back on their own
// thread), INPUT and KEY$ answer from scripted lists, and a pair of queue
// workers takes the speech and sound messages off their queues, records them
// and sets their completion events, as the front end's workers do.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "basic/interpreter_callbacks.h"
#include "core/messages.h"
#include "core/sync.h"

namespace vontra::testing {

// One call of output_callback.
struct OutputCall {
    std::string text;
    bool add_newline = true;
    int pitch = 56;
    std::optional<int> cursor_row;
    std::optional<int> cursor_col;
};

// One call of input_callback.
struct InputCall {
    std::optional<std::string> prompt;
    std::vector<InputVarInfo> variables;
};

struct RunningStateCall {
    bool is_running = false;
    std::optional<std::string> reason;
};

struct LprintCall {
    std::string text;
    bool add_newline = true;
};

// Takes every message off a queue on a thread of its own, records it and
// sets its completion event, so that a sender waiting on the event goes on.
template <typename Message>
class QueueWorker {
public:
    explicit QueueWorker(std::shared_ptr<Queue<Message>> queue) : queue_(std::move(queue)) {
        thread_ = std::thread([this] { loop(); });
    }
    QueueWorker(const QueueWorker&) = delete;
    QueueWorker& operator=(const QueueWorker&) = delete;
    ~QueueWorker() {
        stop_ = true;
        thread_.join();
    }

    std::vector<Message> messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

private:
    void loop() {
        while (!stop_) {
            auto item = queue_->get(std::chrono::milliseconds(5));
            if (!item) continue;
            EventPtr event = completion_event(*item);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                messages_.push_back(*item);
            }
            if (event) event->set();
            queue_->task_done();
        }
    }

    std::shared_ptr<Queue<Message>> queue_;
    mutable std::mutex mutex_;
    std::vector<Message> messages_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A front end made of recorders. `callbacks()` wires every member of
// InterpreterCallbacks to it; tests script answers through the public
// fields and read the logs through the accessors.
class RecordingFrontEnd {
public:
    RecordingFrontEnd()
        : tts_queue(std::make_shared<TtsQueue>()),
          sound_queue(std::make_shared<SoundQueue>()),
          pause_event(make_event(true)) {}

    std::shared_ptr<TtsQueue> tts_queue;
    std::shared_ptr<SoundQueue> sound_queue;
    EventPtr pause_event;
    // When set, the memory handed to the interpreter.
    std::shared_ptr<MemoryMap> memory_map;

    // Scripted answers: one entry per INPUT call (the values it returns);
    // when they run out INPUT returns no values.
    void script_input(std::vector<std::string> values) {
        std::lock_guard<std::mutex> lock(mutex_);
        input_answers_.push_back(std::move(values));
    }
    // Pending keys for KEY$, one per call; then "".
    void press_key(std::string key) {
        std::lock_guard<std::mutex> lock(mutex_);
        keys_.push_back(std::move(key));
    }
    // The byte each Braille keyboard row reports.
    void set_keyboard_row(int port, int byte) {
        std::lock_guard<std::mutex> lock(mutex_);
        keyboard_rows_[port] = byte;
    }
    // Runs inside sync_program_from_editor_callback (e.g. reset + load_program).
    std::function<void()> on_sync_program_from_editor;

    // Starts workers that answer the queues (needed by statements that wait
    // on a queued message's event).
    void start_queue_workers() {
        if (!tts_worker_) tts_worker_ = std::make_unique<QueueWorker<SpeechMessage>>(tts_queue);
        if (!sound_worker_) sound_worker_ = std::make_unique<QueueWorker<SoundMessage>>(sound_queue);
    }
    QueueWorker<SpeechMessage>& tts_worker() { return *tts_worker_; }
    QueueWorker<SoundMessage>& sound_worker() { return *sound_worker_; }

    InterpreterCallbacks callbacks() {
        InterpreterCallbacks cb;
        cb.input_callback = [this](const std::optional<std::string>& prompt, const std::vector<InputVarInfo>& vars) {
            std::lock_guard<std::mutex> lock(mutex_);
            input_calls_.push_back({prompt, vars});
            if (input_answers_.empty()) return std::vector<std::string>{};
            auto answer = std::move(input_answers_.front());
            input_answers_.pop_front();
            return answer;
        };
        cb.output_callback = [this](const std::string& text, bool add_newline, int pitch, std::optional<int> row,
                                    std::optional<int> col) {
            std::lock_guard<std::mutex> lock(mutex_);
            outputs_.push_back({text, add_newline, pitch, row, col});
        };
        cb.tts_queue = tts_queue;
        cb.sound_queue = sound_queue;
        cb.memory_map = memory_map;
        cb.erase_callback = counter("erase");
        cb.key_callback = [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_["key"];
            if (keys_.empty()) return std::string();
            std::string key = std::move(keys_.front());
            keys_.pop_front();
            return key;
        };
        cb.set_running_state_callback = [this](bool running, const std::optional<std::string>& reason) {
            std::lock_guard<std::mutex> lock(mutex_);
            running_states_.push_back({running, reason});
        };
        cb.set_key_echo_callback = [this](const std::string&) { count("set_key_echo"); };
        cb.update_editor_callback = counter("update_editor");
        cb.pause_event = pause_event;
        cb.clear_program_callback = counter("clear_program");
        cb.run_program_callback = [this](std::optional<long long> line) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_["run_program"];
            run_program_lines_.push_back(line);
        };
        cb.continue_program_callback = counter("continue_program");
        cb.open_file_dialog_callback = counter("open_file_dialog");
        cb.load_file_callback = [this](const std::string& name) { record_text("load_file", name); };
        cb.sync_program_from_editor_callback = [this] {
            count("sync_program_from_editor");
            if (on_sync_program_from_editor) on_sync_program_from_editor();
        };
        cb.prepare_prompt_callback = [this](bool) { count("prepare_prompt"); };
        cb.prepare_line_edit_callback = [this](const std::string& text) { record_text("prepare_line_edit", text); };
        cb.program_saved_callback = [this](const std::string& path) { record_text("program_saved", path); };
        cb.start_from_current_pos_callback = counter("start_from_current_pos");
        cb.quit_app_callback = counter("quit_app");
        cb.inp_keyboard_callback = [this](int port) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++counts_["inp_keyboard"];
            auto it = keyboard_rows_.find(port);
            return it == keyboard_rows_.end() ? 0 : it->second;
        };
        cb.lprint_callback = [this](const std::string& text, bool add_newline) {
            std::lock_guard<std::mutex> lock(mutex_);
            lprints_.push_back({text, add_newline});
        };
        return cb;
    }

    // How often the callback named like the member without "_callback" was
    // called ("erase", "quit_app", "update_editor", ...).
    int calls(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = counts_.find(name);
        return it == counts_.end() ? 0 : it->second;
    }
    // The texts passed to load_file, prepare_line_edit or program_saved.
    std::vector<std::string> texts(const std::string& name) const {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = texts_.find(name);
        return it == texts_.end() ? std::vector<std::string>{} : it->second;
    }
    std::vector<OutputCall> outputs() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return outputs_;
    }
    // The output texts alone, in order.
    std::vector<std::string> output_texts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> result;
        for (const auto& o : outputs_) result.push_back(o.text);
        return result;
    }
    std::vector<InputCall> input_calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return input_calls_;
    }
    std::vector<RunningStateCall> running_states() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return running_states_;
    }
    std::vector<std::optional<long long>> run_program_lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return run_program_lines_;
    }
    std::vector<LprintCall> lprints() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lprints_;
    }

private:
    void count(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counts_[name];
    }
    std::function<void()> counter(std::string name) {
        return [this, name = std::move(name)] { count(name); };
    }
    void record_text(const std::string& name, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counts_[name];
        texts_[name].push_back(text);
    }

    mutable std::mutex mutex_;
    std::deque<std::vector<std::string>> input_answers_;
    std::deque<std::string> keys_;
    std::map<int, int> keyboard_rows_;
    std::map<std::string, int> counts_;
    std::map<std::string, std::vector<std::string>> texts_;
    std::vector<OutputCall> outputs_;
    std::vector<InputCall> input_calls_;
    std::vector<RunningStateCall> running_states_;
    std::vector<std::optional<long long>> run_program_lines_;
    std::vector<LprintCall> lprints_;
    std::unique_ptr<QueueWorker<SpeechMessage>> tts_worker_;
    std::unique_ptr<QueueWorker<SoundMessage>> sound_worker_;
};

}  // namespace vontra::testing
