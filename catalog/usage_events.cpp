/*
 * Reads the setting and the user id anew for each event, so that a change takes effect from the
 * next event on.
 */
#include "catalog/usage_events.h"

#include <utility>

namespace vontra {

UsageEvents::UsageEvents(Dependencies deps) : deps_(std::move(deps)) {}

void UsageEvents::send_analytics(const std::string& action, const std::string& data) {
    if (!deps_.settings->get_bool("collect_analytics", true)) return;
    sender_.send(action, data, deps_.settings->get_string("user_id", "unknown"));
}

void UsageEvents::close() { sender_.cancel_all(); }

}  // namespace vontra
