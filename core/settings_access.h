// How the window's subsystems read and change the settings dictionary
// without knowing the store behind it (the main window's settings store,
// which keeps settings.json): one key at a time with a default, a value of
// the wrong type reading as the default.
//
// Reading: any thread. Changing: the GUI thread sets a key (or replaces the
// whole dictionary) and then has the window save it at once
// (MyFrame::_save_settings, which components receive as a function).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/messages.h"

namespace vontra {

class SettingsAccess {
public:
    using Json = nlohmann::ordered_json;

    virtual ~SettingsAccess() = default;

    // ---- Reading, any thread ----
    // The stored value, or nullopt when the key is absent.
    virtual std::optional<Json> get(std::string_view key) const = 0;
    virtual bool get_bool(std::string_view key, bool default_value) const = 0;
    virtual int get_int(std::string_view key, int default_value) const = 0;
    virtual std::string get_string(std::string_view key, const std::string& default_value) const = 0;
    // A text value; nullopt for none, an absent key or a value of another type.
    virtual std::optional<std::string> get_optional_string(std::string_view key) const = 0;
    // A list of texts (other elements skipped); empty when absent or no list.
    virtual std::vector<std::string> get_string_list(std::string_view key) const = 0;
    // A copy of the whole dictionary (for the settings dialog).
    virtual Json snapshot() const = 0;

    // ---- Changing, GUI thread; save afterwards ----
    virtual void set(std::string_view key, Json value) = 0;
    // Replaces the whole dictionary (the settings dialog's OK).
    virtual void replace(Json settings) = 0;
};

// The five voice settings that APPLY_SETTINGS carries, read with their defaults.
VoiceSettings voice_settings_of(const SettingsAccess& settings);

}  // namespace vontra
