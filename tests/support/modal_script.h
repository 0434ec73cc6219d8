// Test steps for a modal dialog that the code under test opens itself: the
// dialog's modal loop holds the test's own call stack until it ends, so the
// steps have to run inside that loop.
//
//     testing::RunWhenReady steps([&] { return frame->_startup_modal_dlg; },
//                                 [&] { ...press keys, pump, check...; dialog->EndModal(wxID_CANCEL); });
//     open_the_dialog();  // returns once the steps have ended the dialog
//     EXPECT_TRUE(steps.ran());
#pragma once

#include <functional>
#include <utility>

#include <wx/timer.h>

namespace vontra::testing {

// Polls `ready` every 5 ms from the event loop that runs (a modal loop as
// well) and runs `steps` once, the first time it holds.
class RunWhenReady : public wxTimer {
public:
    RunWhenReady(std::function<bool()> ready, std::function<void()> steps)
        : ready_(std::move(ready)), steps_(std::move(steps)) {
        Start(5);
    }
    void Notify() override {
        if (ran_ || !ready_()) return;
        Stop();
        ran_ = true;
        steps_();
    }
    bool ran() const { return ran_; }

private:
    std::function<bool()> ready_;
    std::function<void()> steps_;
    bool ran_ = false;
};

}  // namespace vontra::testing
