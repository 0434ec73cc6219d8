// Anonymous usage events: one form POST of `action`, `data` and `uuid` to
// analytics/track.php in the interpreter's folder on the web server, each
// on a thread of its own, 3 s, the answer unread and every failure silent.
// No wx. The window decides whether to send (the setting
// `collect_analytics`) and hands over the values to send; the events'
// threads hold nothing of the window.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vontra {

class UsageEventSender {
public:
    UsageEventSender();
    UsageEventSender(const UsageEventSender&) = delete;
    UsageEventSender& operator=(const UsageEventSender&) = delete;
    // cancel_all().
    ~UsageEventSender();

    // Starts the thread that sends one event and returns at once; nothing
    // is started once cancel_all() has run. Any thread.
    void send(std::string action, std::string data, std::string uuid);

    // Aborts the events still under way and waits for their threads, which
    // end within a tenth of a second; later sends start nothing. Any thread
    // but an event's own.
    void cancel_all();

    // The number of events whose threads have not yet ended.
    int running() const { return *running_; }

private:
    struct Sender {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Joins the threads that have ended. Under `lock_`.
    void reap_ended();

    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
    std::mutex lock_;
    std::vector<Sender> senders_;
};

}  // namespace vontra
