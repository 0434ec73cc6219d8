// The anonymous usage events (the `app_start` event at start-up and the
// others the program sends), each sent on a thread of its own when the
// setting collect_analytics allows it, never reporting a failure. The window
// owns one UsageEvents and forwards send_analytics to it.
//
// Not built yet: nothing is sent. Any thread.
#pragma once

#include <string>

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

    void send_analytics(const std::string& action, const std::string& data);

private:
    Dependencies deps_;
};

}  // namespace vontra
