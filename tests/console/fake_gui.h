// A stand-in for the GUI thread: tasks posted to it run on a thread of its
// own, one at a time, in the order posted, and everything they log is kept
// in order for the test to read.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/sync.h"

namespace vontra::testing {

class FakeGui {
public:
    FakeGui() : thread_([this] { run(); }) {}
    ~FakeGui() {
        tasks_.put(nullptr);
        thread_.join();
    }
    FakeGui(const FakeGui&) = delete;
    FakeGui& operator=(const FakeGui&) = delete;

    std::function<void(std::function<void()>)> poster() {
        return [this](std::function<void()> task) {
            if (task) tasks_.put(std::move(task));
        };
    }
    // Called from tasks: one entry of the GUI's log.
    void log(std::string entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    // Whether the log holds `entry`.
    bool has_entry(const std::string& entry) const {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& e : log_)
            if (e == entry) return true;
        return false;
    }
    // Waits until every task posted before this call has run.
    void drain() {
        EventPtr done = make_event();
        tasks_.put([done] { done->set(); });
        done->wait_for(std::chrono::seconds(3));
    }

private:
    void run() {
        while (true) {
            std::function<void()> task = tasks_.get();
            if (!task) return;
            task();
        }
    }

    Queue<std::function<void()>> tasks_;
    mutable std::mutex mutex_;
    std::vector<std::string> log_;
    std::thread thread_;
};

}  // namespace vontra::testing
