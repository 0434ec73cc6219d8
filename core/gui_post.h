// Hands work to the GUI thread while the window that runs it is alive.
// Worker threads keep the poster by shared_ptr; the window detaches it when
// it is destroyed, after which posted work is dropped instead of reaching a
// dead window. The toolkit's queued call comes in as a function (or from
// any target with CallAfter), so that the poster itself needs no toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace vontra {

// The "post to GUI thread" function that components receive.
using PostToGui = std::function<void(std::function<void()>)>;

class GuiPost {
public:
    // Queues one piece of work on the GUI thread (the toolkit's CallAfter).
    using CallAfter = std::function<void(std::function<void()>)>;

    explicit GuiPost(CallAfter call_after) : call_after_(std::move(call_after)) {}
    // A window (any object with CallAfter) as the target.
    template <typename Target>
    requires requires(Target* t, std::function<void()> f) { t->CallAfter(f); }
    explicit GuiPost(Target* target)
        : call_after_([target](std::function<void()> work) { target->CallAfter(std::move(work)); }) {}

    // Any thread: queues `work` to run on the GUI thread (CallAfter).
    // Returns the number of posts made so far, this one included.
    std::uint64_t post(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (call_after_ && work) {
            call_after_(std::move(work));
            ++posted_;
        }
        return posted_;
    }
    // The number of posts made so far: a caller that noted the number of
    // its own post learns whether anything was posted after it.
    std::uint64_t posted_count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return posted_;
    }
    // The same as a function to hand to components and workers; it stays
    // safe to call after the window is gone (the work is dropped then).
    static PostToGui poster(std::shared_ptr<GuiPost> post) {
        return [post = std::move(post)](std::function<void()> work) { post->post(std::move(work)); };
    }
    // GUI thread, from the target's destructor: later posts are dropped.
    void detach() {
        std::lock_guard<std::mutex> lock(mutex_);
        call_after_ = nullptr;
    }

private:
    mutable std::mutex mutex_;
    CallAfter call_after_;
    std::uint64_t posted_ = 0;
};

}  // namespace vontra
