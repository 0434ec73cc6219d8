#include "console/interactive_state.h"

namespace vontra {

void CommandLines::push(std::string line) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::move(line));
    }
    cv_.notify_all();
}

void CommandLines::wake() {
    // Taking the lock orders the wake-up after a waiter's last look at its
    // conditions, so it is never missed.
    { std::lock_guard<std::mutex> lock(mutex_); }
    cv_.notify_all();
}

std::optional<std::string> CommandLines::wait_take(const std::function<bool()>& may_take,
                                                   const std::atomic<bool>& stopping,
                                                   std::chrono::milliseconds recheck) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        if (stopping) return std::nullopt;
        if (!lines_.empty() && may_take()) {
            std::string line = std::move(lines_.front());
            lines_.pop_front();
            return line;
        }
        // With no line waiting only push() or wake() can change the answer;
        // a waiting line may become takable without either, so it is
        // looked at again every `recheck`.
        if (lines_.empty())
            cv_.wait(lock);
        else
            cv_.wait_for(lock, recheck);
    }
}

std::size_t CommandLines::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t n = lines_.size();
    lines_.clear();
    return n;
}

std::size_t CommandLines::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_.size();
}

}  // namespace vontra
