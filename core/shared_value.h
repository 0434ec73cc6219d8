// A value that one thread writes and others read, guarded by its own lock,
// for attributes that cannot be std::atomic (texts and the like).
#pragma once

#include <mutex>
#include <utility>

namespace vontra {

template <typename T>
class Shared {
public:
    Shared() = default;
    Shared(T value) : value_(std::move(value)) {}
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    Shared& operator=(T value) {
        store(std::move(value));
        return *this;
    }
    void store(T value) {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = std::move(value);
    }
    T load() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    operator T() const { return load(); }

private:
    mutable std::mutex mutex_;
    T value_{};
};

}  // namespace vontra
