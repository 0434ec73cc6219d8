// Hand-off primitives shared by the interpreter and the front end's threads:
// an Event (a flag threads can wait for) and a FIFO Queue with time-outs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vontra {

class Event {
public:
    Event() = default;
    explicit Event(bool initially_set) : flag_(initially_set) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            flag_.store(true, std::memory_order_release);
        }
        cv_.notify_all();
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        flag_.store(false, std::memory_order_release);
    }
    // The flag is written under the lock and read without it: a set event
    // is seen without a lock, which the run loop asks after every chunk.
    bool is_set() const { return flag_.load(std::memory_order_acquire); }
    void wait() {
        if (is_set()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return flag_.load(std::memory_order_relaxed); });
    }
    // True when the event was set within the time-out.
    template <typename Rep, typename Period>
    bool wait_for(std::chrono::duration<Rep, Period> timeout) {
        if (is_set()) return true;
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, timeout, [&] { return flag_.load(std::memory_order_relaxed); });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> flag_{false};
};

using EventPtr = std::shared_ptr<Event>;

inline EventPtr make_event(bool initially_set = false) { return std::make_shared<Event>(initially_set); }

// A FIFO queue for any number of producers and consumers.
template <typename T>
class Queue {
public:
    Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    void put(T item) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            items_.push_back(std::move(item));
            ++unfinished_;
        }
        cv_.notify_one();
    }

    // Waits for an item at most `timeout`; nullopt when none arrived.
    template <typename Rep, typename Period>
    std::optional<T> get(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cv_.wait_for(lock, timeout, [&] { return !items_.empty(); })) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Waits for an item without a time-out.
    T get() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return !items_.empty(); });
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Waits for an item until `stopped()` holds; nullopt once it does, even
    // with items left. The stopper makes the change `stopped` reads, then
    // calls wake(). No time-out: the consumer sleeps until there is work.
    template <typename Stopped>
    std::optional<T> get_until(Stopped stopped) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return !items_.empty() || stopped(); });
        if (stopped()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }
    // Makes every consumer waiting in get_until test its condition again.
    void wake() {
        // Taking the lock orders the stopper's change before a waiter's test:
        // a waiter either sees the change or is already waiting for this call.
        { std::lock_guard<std::mutex> lock(mutex_); }
        cv_.notify_all();
    }

    std::optional<T> get_nowait() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Marks one item taken by get() as finished; join() waits for all.
    void task_done() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unfinished_ > 0 && --unfinished_ == 0) done_cv_.notify_all();
    }
    template <typename Rep, typename Period>
    bool join_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return done_cv_.wait_for(lock, timeout, [&] { return unfinished_ == 0; });
    }

    // Drops every waiting item (counted as finished).
    size_t clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = items_.size();
        items_.clear();
        unfinished_ = unfinished_ >= n ? unfinished_ - n : 0;
        if (unfinished_ == 0) done_cv_.notify_all();
        return n;
    }

    bool empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.empty();
    }
    size_t size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable done_cv_;
    std::deque<T> items_;
    size_t unfinished_ = 0;
};

}  // namespace vontra
