#include "speech/ctrl_monitor.h"

#include <utility>

namespace vontra {

namespace {

bool control_down(KeyState& keys) { return keys.is_down(Key::control).value_or(false); }

}  // namespace

CtrlMonitor::CtrlMonitor(std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                         std::shared_ptr<KeyState> keys)
    : tts_queue_(std::move(tts_queue)), tts_interrupt_event_(std::move(tts_interrupt_event)), keys_(std::move(keys)) {
    // Read here rather than on the thread, so that a press made as soon as
    // the constructor has returned is a press and not a held key.
    const bool was_down = keys_ && control_down(*keys_);
    if (keys_) thread_ = std::thread([this, was_down] { run(was_down); });
}

CtrlMonitor::~CtrlMonitor() { stop(); }

void CtrlMonitor::stop() {
    stop_.set();
    if (thread_.joinable()) thread_.join();
}

void CtrlMonitor::run(bool was_down) {
    do {
        const bool down = control_down(*keys_);
        if (down && !was_down) {
            // Nothing may end the thread early: a failure to cut is ignored.
            try {
                if (tts_interrupt_event_) tts_interrupt_event_->set();
                if (tts_queue_) tts_queue_->put(msg::INTERRUPT{});
            } catch (...) {
            }
        }
        was_down = down;
    } while (!stop_.wait_for(PERIOD));
}

}  // namespace vontra
