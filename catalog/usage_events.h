// The anonymous usage events (the `app_start` event at start-up and the
// others the program sends), each sent on a thread of its own when the
// setting collect_analytics allows it, never reporting a failure. The window
// owns one UsageEvents, forwards send_analytics to it and closes it on
// close. Any thread.
#pragma once

#include <string>

#include "catalog/usage_event_sender.h"
#include "core/settings_access.h"

namespace vontra {

class UsageEvents {
public:
    struct Dependencies {
        // collect_analytics and user_id.
        const SettingsAccess* settings = nullptr;
    };

    explicit UsageEvents(Dependencies deps);
    UsageEvents(const UsageEvents&) = delete;
    UsageEvents& operator=(const UsageEvents&) = delete;

    // Returns at once. When collect_analytics (default true) holds now, the
    // event is sent with user_id as it is now ("unknown" when there is
    // none) on a thread of its own; otherwise nothing happens.
    void send_analytics(const std::string& action, const std::string& data);

    // The window's close: events still under way are aborted, within a
    // tenth of a second, and later ones are not sent.
    void close();

    // The number of events under way.
    int running() const { return sender_.running(); }

private:
    Dependencies deps_;
    UsageEventSender sender_;
};

}  // namespace vontra
