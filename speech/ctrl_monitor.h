// The Ctrl monitor of the spoken message boxes. While a box's text is
// announced (and, for some boxes, while the box is shown) the GUI thread is
// blocked or in a modal loop that does not hand Ctrl to the speech, so a
// thread of its own asks the key-state layer every 10 ms whether Ctrl is
// down. Each new press sets tts_interrupt_event and queues INTERRUPT: the
// event cuts the utterance at once, also inside the speech critical
// section, where the INTERRUPT message itself is dropped.
//
//     {
//         CtrlMonitor monitor(tts_queue, tts_interrupt_event);
//         tts_queue->put(msg::SPEAK_BLOCKING{...});
//         announce_done->wait_for(2s);
//     }  // stopped and joined here
//
// Only a press counts: Ctrl already held when the monitor starts (read once
// in the constructor) or held on cuts nothing until it is released and
// pressed again. A key state that cannot be told counts as up. The thread
// touches nothing but the queue, the event and the key-state source, never
// the toolkit, and stop() (or the destructor) ends and joins it at once, so
// it can never outlive the operation that started it.
#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "core/messages.h"
#include "core/sync.h"
#include "platform/key_state.h"

namespace vontra {

class CtrlMonitor {
public:
    static constexpr std::chrono::milliseconds PERIOD{10};

    // Starts polling `keys` (the process-wide source unless given; a null
    // one monitors nothing). A null queue or event leaves out what would go
    // to it. Any thread.
    CtrlMonitor(std::shared_ptr<TtsQueue> tts_queue, EventPtr tts_interrupt_event,
                std::shared_ptr<KeyState> keys = key_state());
    ~CtrlMonitor();
    CtrlMonitor(const CtrlMonitor&) = delete;
    CtrlMonitor& operator=(const CtrlMonitor&) = delete;

    // Stops the thread and waits for it; later calls do nothing. Called
    // from the thread that made the monitor.
    void stop();

private:
    void run(bool was_down);

    std::shared_ptr<TtsQueue> tts_queue_;
    EventPtr tts_interrupt_event_;
    std::shared_ptr<KeyState> keys_;
    Event stop_;
    std::thread thread_;
};

}  // namespace vontra
