// The six-key Braille chord engine of the main window, built from the
// language's Braille table. This holds the table; chord processing builds
// on it.
#pragma once

#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/messages.h"

namespace vontra {

class BrailleInputHandler {
public:
    // Loads the table at `table_path`: UTF-8 text holding one JSON object
    // with the members key_to_dot_map, wx_key_map, modes and prefixes.
    // Throws std::runtime_error naming the fault when the file is missing,
    // is not valid JSON or lacks a member.
    BrailleInputHandler(const std::filesystem::path& table_path, std::shared_ptr<SoundQueue> sound_queue);

    const nlohmann::json& key_to_dot_map() const { return key_to_dot_map_; }
    const nlohmann::json& wx_key_map() const { return wx_key_map_; }
    const nlohmann::json& modes() const { return modes_; }
    const nlohmann::json& prefixes() const { return prefixes_; }

private:
    std::shared_ptr<SoundQueue> sound_queue_;
    nlohmann::json key_to_dot_map_;
    nlohmann::json wx_key_map_;
    nlohmann::json modes_;
    nlohmann::json prefixes_;
};

}  // namespace vontra
