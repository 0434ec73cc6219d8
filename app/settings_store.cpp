/*
 * Keeps the program's settings as one JSON object in memory, guarded by a mutex, with a copy on
 * disk. _init_settings has to run first: it sets settings_file, lets load_file lay the file over
 * the defaults, then fills in what is still unset. The typed getters go through get, which copies
 * a value under the lock, and they turn a missing or mistyped value into a fallback. set and
 * replace change memory alone, so a change survives a restart once _save_settings has written it.
 */
#include "app/settings_store.h"

#include <cstdint>
#include <limits>
#include <random>

#include "app/startup.h"
#include "core/atomic_file.h"
#include "lang/file_error.h"
#include "lang/json_error.h"
#include "lang/lang.h"

namespace fs = std::filesystem;

namespace vontra {

SettingsStore::SettingsStore(Options options) : options_(std::move(options)) {}

SettingsStore::Json SettingsStore::default_settings(const fs::path& documents_dir) {
    Json d = Json::object();
    d["programs_folder"] = (documents_dir / "Vontra Basic").string();
    d["voice_enabled"] = true;
    // Null stands for "not set yet": is_empty_text treats it like an empty string, which makes
    // _init_settings fill in voice_name and user_id.
    d["voice_name"] = nullptr;
    d["voice_rate"] = 10;
    d["voice_pitch"] = 10;
    d["voice_volume"] = 100;
    d["sounds_enabled"] = true;
    d["sound_volume"] = 100;
    d["last_run_version"] = nullptr;
    d["first_run_after_update"] = false;
    d["check_updates_on_start"] = true;
    d["update_channel"] = "stable";
    d["run_after_open_from_catalog"] = false;
    d["suppress_load_errors_after_loading"] = false;
    d["announce_running_on_start"] = true;
    d["after_run_action"] = "startup_screen";
    d["set_conversational_after_run"] = true;
    d["catalog_last_seen_ids"] = Json::array();
    d["collect_analytics"] = true;
    d["user_id"] = nullptr;
    return d;
}

std::string SettingsStore::to_file_text(const Json& settings) {
    // A string that is not valid UTF-8, such as a path with odd bytes, would make dump throw; the
    // replace handler writes U+FFFD instead, so saving goes on.
    return settings.dump(4, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace);
}

void SettingsStore::_init_settings() {
    // 1-3: the file over the defaults.
    settings_file = options_.config_dir() / "settings.json";
    // Without the callback the path is empty, and the default programs folder becomes the relative
    // "Vontra Basic".
    const fs::path documents = options_.documents_dir ? options_.documents_dir() : fs::path();
    const Json defaults = default_settings(documents);
    load_file(defaults);

    // 4: the anonymous user id.
    if (is_empty_text("user_id")) {
        set("user_id", make_uuid4());
        // Saved at once so that the next start finds this id instead of making another.
        _save_settings();
    }

    // 5: the version of the previous start. A failure here is ignored.
    try {
        const auto last = get_optional_string("last_run_version");
        // Null, a non-string or "" counts as no earlier version, so no update is flagged. A stored
        // "1.0" with app_version "1.1" sets the flag; when the two are equal, the flag keeps its
        // stored value.
        if (!last || last->empty()) {
            set("first_run_after_update", false);
            set("last_run_version", options_.app_version);
            _save_settings();
        } else if (*last != options_.app_version) {
            set("first_run_after_update", true);
            set("last_run_version", options_.app_version);
            _save_settings();
        }
    } catch (const std::exception&) {
    }

    // 6: a voice for the language while none is stored.
    if (is_empty_text("voice_name") && options_.pick_matching_voice_name) {
        const auto name = options_.pick_matching_voice_name(get_string("language", "cs"));
        if (name && !name->empty()) {
            set("voice_name", *name);
            _save_settings();
        }
    }

    // 7: the programs folder, created when missing. One that cannot be made
    // is reported, and the default folder serves until the next start.
    const fs::path default_folder = defaults["programs_folder"].get<std::string>();
    std::string stored = get_string("programs_folder", "");
    programs_folder = stored.empty() ? default_folder : fs::path(stored);
    auto make_folder = [](const fs::path& folder, std::string& error) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        // For a folder that already exists create_directories returns false but sets no error, so
        // ec decides; is_directory then catches a path that exists but is not a folder.
        if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
        if (ec) error = ec.message();
        return !ec;
    };
    std::string error;
    if (!make_folder(programs_folder, error)) {
        std::string ignored;
        // The default folder is tried only if it differs from the one that just failed. If it
        // fails too, fallback stays the failed path, and the message still carries the first
        // error.
        const fs::path fallback = programs_folder != default_folder && make_folder(default_folder, ignored)
                                      ? default_folder
                                      : programs_folder;
        if (options_.show_error_dialog) {
            options_.show_error_dialog(
                lang::format_message(
                    _("Cannot create the programs folder %(path)s: %(error)s. Programs are kept in %(fallback)s "
                      "until the next start."),
                    lang::NamedArgs{
                        {"path", programs_folder.string()}, {"error", error}, {"fallback", fallback.string()}}),
                std::nullopt);
        }
        // Just the member changes; the stored "programs_folder" stays, so the next start tries
        // that folder again.
        programs_folder = fallback;
    }
}

void SettingsStore::load_file(const Json& defaults) {
    const OwnedFileContent file = read_owned_file(settings_file.string());
    if (file.status == OwnedFileContent::Status::MISSING) {
        replace(defaults);
        is_first_run = true;
        _save_settings();
        return;
    }
    is_first_run = false;
    std::string reason;
    if (file.status != OwnedFileContent::Status::READ) {
        reason = unreadable_file_reason(file);
    } else {
        try {
            const Json parsed = Json::parse(file.content);
            if (parsed.is_object()) {
                // Top-level values from the file win whole, even with a wrong type, and keys
                // unknown to the defaults, such as "language", are kept. {"voice_rate": 5} gives 5
                // there and the defaults elsewhere.
                Json merged = defaults;
                for (const auto& [key, value] : parsed.items()) merged[key] = value;
                replace(std::move(merged));
                return;
            }
            reason = _("the file does not hold a JSON object");
        } catch (const Json::exception& e) {
            reason = json_error_text(e);
        }
    }
    // Unusable: keep it aside, so that the defaults written next lose nothing.
    const std::optional<std::string> kept = keep_file_aside(settings_file.string());
    // The language the start took from the broken file stays.
    Json fresh = defaults;
    // default_settings has no "language", so without this the key would be absent and get_string
    // would return its caller's fallback.
    if (file.status == OwnedFileContent::Status::READ)
        if (auto code = language_member_of_broken_settings(file.content)) fresh["language"] = *code;
    if (options_.show_error_dialog) {
        // The screen shows the reader's reason; the user hears what happened
        // and what became of the file, in a few words of the own language.
        const std::string spoken =
            kept ? _f("The settings could not be read; the default settings are used and the old file is kept as %s",
                      fs::path(*kept).filename().string())
                 : _("The settings could not be read; the default settings are used");
        options_.show_error_dialog(
            _f("Error reading settings, using default values: %s", reason) + kept_aside_note(kept), spoken);
    }
    // Not saved here, but user_id is null in these defaults, so step 4 of _init_settings writes
    // them to settings_file; the old file has to be set aside before that.
    replace(std::move(fresh));
}

bool SettingsStore::_save_settings() {
    try {
        // snapshot releases the lock before the text is built and written, so readers on other
        // threads do not wait for the disk.
        write_file_atomically(settings_file.string(), to_file_text(snapshot()));
        return true;
    } catch (const std::exception& e) {
        if (options_.show_error_dialog)
            options_.show_error_dialog(_f("Error saving settings: %s", e.what()), std::nullopt);
        return false;
    }
}

// Returns a copy, since a reference would be used after the lock is gone. A stored null comes back
// as a JSON null, a missing key as nullopt.
std::optional<SettingsStore::Json> SettingsStore::get(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = settings_.find(key);
    if (it == settings_.end()) return std::nullopt;
    return *it;
}

// Takes no lock itself: get does, and one thread must not lock a std::mutex twice.
bool SettingsStore::get_bool(std::string_view key, bool default_value) const {
    const auto v = get(key);
    return v && v->is_boolean() ? v->get<bool>() : default_value;
}

int SettingsStore::get_int(std::string_view key, int default_value) const {
    const auto v = get(key);
    if (!v || !v->is_number_integer()) return default_value;
    const long long n = v->get<long long>();
    // Checked before the cast, which would change the value: 3000000000 does not fit a 32-bit int
    // and gives the default.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return default_value;
    return static_cast<int>(n);
}

std::string SettingsStore::get_string(std::string_view key, const std::string& default_value) const {
    const auto v = get(key);
    return v && v->is_string() ? v->get<std::string>() : default_value;
}

std::optional<std::string> SettingsStore::get_optional_string(std::string_view key) const {
    const auto v = get(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::vector<std::string> SettingsStore::get_string_list(std::string_view key) const {
    std::vector<std::string> out;
    const auto v = get(key);
    if (!v || !v->is_array()) return out;
    for (const auto& item : *v) {
        // Entries of another type are skipped and the order is kept: ["a", 3, "b"] gives "a" and
        // "b".
        if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
}

SettingsStore::Json SettingsStore::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void SettingsStore::set(std::string_view key, Json value) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_[std::string(key)] = std::move(value);
}

void SettingsStore::replace(Json settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = std::move(settings);
}

bool SettingsStore::is_empty_text(std::string_view key) const {
    const auto v = get_optional_string(key);
    return !v || v->empty();
}

std::string make_uuid4() {
    std::random_device random;
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t r = random();
        for (int j = 0; j < 4; ++j) bytes[i + j] = static_cast<unsigned char>(r >> (8 * j));
    }
    // For example, 0xab becomes 0x4b, so the third group of the text starts with 4.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 split the 32 digits into 8-4-4-4-12, 36 characters in
        // all.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 0x0f];
    }
    return out;
}

}  // namespace vontra
