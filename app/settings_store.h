// The settings store: the settings dictionary of the main window and its
// persistent copy settings.json in the per-user data folder. It needs no
// window; MyFrame owns one and forwards to it. The subsystems below the
// application shell read and change it through SettingsAccess.
//
// Reading: any thread, one key at a time with a default; a value of the
// wrong type reads as the default. Changing: the GUI thread sets a key and
// calls _save_settings() right away (MyFrame::_save_settings).
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/messages.h"
#include "core/settings_access.h"

namespace vontra {

class SettingsStore final : public SettingsAccess {
public:
    struct Options {
        // The per-user data folder (created when missing); may throw.
        std::function<std::filesystem::path()> config_dir;
        // The user's Documents folder; the default programs folder is
        // "Vontra Basic" in it.
        std::function<std::filesystem::path()> documents_dir;
        // The version of this program, kept in `last_run_version`.
        std::string app_version;
        // The voice description that suits a language, or none; called at
        // start-up while no voice is stored. Empty: no voice choice.
        std::function<std::optional<std::string>(const std::string& lang_code)> pick_matching_voice_name;
        // The spoken modal error box: `message` is shown, and read out
        // unless `spoken_message` is given.
        std::function<void(const std::string& message, const std::optional<std::string>& spoken_message)>
            show_error_dialog;
    };

    explicit SettingsStore(Options options);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Loads the settings and does the start-up bookkeeping (user id,
    // version, voice choice, programs folder). Sets settings_file,
    // is_first_run and programs_folder. GUI thread, once.
    void _init_settings();
    // Writes the whole dictionary to settings_file (atomically); a failure
    // is reported through the error box and the dictionary keeps its
    // values. GUI thread only. Returns whether the file was written.
    bool _save_settings();

    // The 20 stored defaults in their order, with this Documents folder.
    static Json default_settings(const std::filesystem::path& documents_dir);
    // The exact text of settings.json for `settings`: indent 4, every
    // character outside ASCII escaped, key order kept.
    static std::string to_file_text(const Json& settings);

    // ---- Reading, any thread (see SettingsAccess) ----
    std::optional<Json> get(std::string_view key) const override;
    bool get_bool(std::string_view key, bool default_value) const override;
    int get_int(std::string_view key, int default_value) const override;
    std::string get_string(std::string_view key, const std::string& default_value) const override;
    std::optional<std::string> get_optional_string(std::string_view key) const override;
    std::vector<std::string> get_string_list(std::string_view key) const override;
    Json snapshot() const override;

    // ---- Changing, GUI thread; call _save_settings() afterwards ----
    void set(std::string_view key, Json value) override;
    void replace(Json settings) override;

    std::filesystem::path settings_file;
    bool is_first_run = false;
    std::filesystem::path programs_folder;

private:
    // Step 3 of loading: the file over the defaults, or the defaults alone.
    void load_file(const Json& defaults);
    // The value of `key` if it is an empty text, none or of the wrong type.
    bool is_empty_text(std::string_view key) const;

    Options options_;
    mutable std::mutex mutex_;  // guards settings_
    Json settings_ = Json::object();
};

// A new random UUID of version 4 in its 36-character lower-case form.
std::string make_uuid4();

}  // namespace vontra
