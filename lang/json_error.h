// Readable reasons for failures of JSON files, for the messages that name them.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vontra {

// The library's description of a JSON error without its "[json.exception...]" tag.
std::string json_error_text(const nlohmann::json::exception& e);

}  // namespace vontra
