/*
 * Each event gets a thread that posts it and then raises its done flag; the next send joins the
 * threads whose flags are up, so that finished ones do not pile up. The threads share with the
 * sender only the cancel flag and the running count, held through shared_ptr copies. The lock
 * covers both the cancel check and the storing of the new thread, so cancel_all() misses no thread
 * that a send has started.
 */
#include "catalog/usage_event_sender.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/https.h"
#include "platform/server_address.h"

namespace vontra {

UsageEventSender::UsageEventSender() = default;

UsageEventSender::~UsageEventSender() { cancel_all(); }

void UsageEventSender::reap_ended() {
    std::erase_if(senders_, [](Sender& s) {
        if (!*s.done) return false;
        s.thread.join();
        return true;
    });
}

void UsageEventSender::send(std::string action, std::string data, std::string uuid) {
    const std::lock_guard guard(lock_);
    if (*cancel_) return;
    reap_ended();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Counted before the thread exists, so that its own decrement cannot come first; a failed
    // start takes the count back below.
    ++*running_;
    try {
        std::thread thread([cancel = cancel_, running = running_, done, action = std::move(action),
                            data = std::move(data), uuid = std::move(uuid)] {
            try {
                auto request =
                    https::request_for(https::Purpose::usage_event, server::interpreter_url("analytics/track.php"));
                request.cancel = cancel.get();
                https::post_form(request, {{"action", action}, {"data", data}, {"uuid", uuid}});
            } catch (const std::exception&) {
                // A lost event is simply lost.
            }
            --*running;
            *done = true;
        });
        senders_.push_back({std::move(thread), std::move(done)});
    } catch (const std::exception&) {
        // No thread: the event is lost.
        --*running_;
    }
}

void UsageEventSender::cancel_all() {
    std::vector<Sender> senders;
    {
        const std::lock_guard guard(lock_);
        *cancel_ = true;
        // The list is emptied under the lock but joined outside it, so a concurrent send() returns
        // at once instead of waiting for the joins.
        senders.swap(senders_);
    }
    for (auto& s : senders) s.thread.join();
}

}  // namespace vontra
