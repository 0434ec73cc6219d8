#include "catalog/usage_events.h"

#include <utility>

namespace vontra {

UsageEvents::UsageEvents(Dependencies deps) : deps_(std::move(deps)) {}

// The usage events replace this.
void UsageEvents::send_analytics(const std::string&, const std::string&) {}

}  // namespace vontra
