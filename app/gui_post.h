// Hands work to the GUI thread while the window that runs it is alive.
// Worker threads keep the poster by shared_ptr; the window detaches it when
// it is destroyed, after which posted work is dropped instead of reaching a
// dead window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include <wx/event.h>

namespace vontra {

// The "post to GUI thread" function that components receive.
using PostToGui = std::function<void(std::function<void()>)>;

class GuiPost {
public:
    explicit GuiPost(wxEvtHandler* target) : target_(target) {}

    // Any thread: queues `work` to run on the GUI thread (CallAfter).
    // Returns the number of posts made so far, this one included.
    std::uint64_t post(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (target_ && work) {
            target_->CallAfter(std::move(work));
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
    // GUI thread, from the target's destructor: later posts are dropped.
    void detach() {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = nullptr;
    }

private:
    mutable std::mutex mutex_;
    wxEvtHandler* target_;
    std::uint64_t posted_ = 0;
};

}  // namespace vontra
