// Version texts of the web server and their order, and the choice of the
// update that both update checks offer. No wx: the silent check calls
// choose_update_candidate on its own thread, the menu command on the GUI
// thread.
//
// A version text is groups of ASCII digits joined by single dots, perhaps
// followed by "beta" (any letter case) and the beta number: 1.37, 1.38beta1.
// Its key is the numbers padded with zeros to three, then 1 for a release
// or 0 for a beta, then the beta number (0 for a release); keys compare
// element by element, a key that is a leading part of another being the
// older. So 1.37 < 1.38beta1 < 1.38beta2 < 1.38 < 1.38.1, 1.08 is 1.8, and
// 1.8.0.0 (key 1, 8, 0, 0, 1, 0) sorts below 1.8 (1, 8, 0, 1, 0).
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vontra {

// One number of a version key, of any length: its digits without leading
// zeros ("0" for zero), so that numbers compare by value and a group of
// many digits neither overflows nor wraps.
class VersionNumber {
public:
    VersionNumber(std::uint64_t value = 0);
    // `digits`: ASCII digits only, at least one.
    static VersionNumber from_digits(std::string_view digits);

    const std::string& digits() const { return digits_; }

    friend bool operator==(const VersionNumber&, const VersionNumber&) = default;
    friend std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b) {
        if (const auto by_length = a.digits_.size() <=> b.digits_.size(); by_length != 0) return by_length;
        return a.digits_ <=> b.digits_;
    }

private:
    std::string digits_;
};

// A version key; empty for a text that cannot be read as numbers. The
// vector's own comparison is the order of versions.
using VersionKey = std::vector<VersionNumber>;

// Whether `v`, without white space at either end, is a version text.
bool _is_valid_version(std::string_view v);
// The key of `v` (white space at either end ignored); empty when a dot
// group is not digits.
VersionKey _parse_ver(std::string_view v);
// "1, 38, 0, 0, 1": the key's numbers joined by ", ".
std::string to_string(const VersionKey& key);

// The files and installers in the interpreter's folder on the web server.
inline constexpr std::string_view STABLE_VERSION_FILE = "version.txt";
inline constexpr std::string_view BETA_VERSION_FILE = "beta.txt";
inline constexpr std::string_view STABLE_INSTALLER = "vbisetup.exe";
inline constexpr std::string_view BETA_INSTALLER = "vbisetupbeta.exe";

// The outcome of reading a version file.
struct VersionFile {
    // The body as UTF-8 (invalid bytes as U+FFFD) without white space at
    // either end, possibly empty; none when the read failed.
    std::optional<std::string> text;
    // Of a failed read: the failure's description, translated, for the
    // "%s" of "Unable to check for updates: %s".
    std::string error;
};
// One GET of `name` (STABLE_VERSION_FILE or BETA_VERSION_FILE) in the
// interpreter's folder on the server: 5 s, redirects followed, only a
// status of 200 to 299 accepted. `cancel` (may be null) ends it early as a
// failed read.
VersionFile read_version_file(std::string_view name, const std::atomic<bool>* cancel = nullptr);

// What an update check offers: the version text exactly as the server gave
// it (trimmed) and the full address of its installer.
struct UpdateCandidate {
    std::string candidate_version;
    std::string installer_url;
    friend bool operator==(const UpdateCandidate&, const UpdateCandidate&) = default;
};

// Where the choice of the candidate ended; the manual check reports each.
enum class CandidateEnd {
    read_failed,     // version.txt could not be read; see `error`
    invalid_stable,  // version.txt is empty or not a version text
    empty_key,       // the running or the stable version has no key
    no_candidate,    // nothing newer than the running version
    candidate,       // see `candidate`
};
struct CandidateChoice {
    CandidateEnd end = CandidateEnd::no_candidate;
    std::string error;                         // read_failed: the read's description
    std::optional<UpdateCandidate> candidate;  // set exactly when end is `candidate`
};

// The update to offer a program of `current_version` (APP_VERSION) on
// `update_channel` (the setting; only the exact "beta" reads beta.txt too,
// whose failures are silent). A beta is offered only when it is newer than
// both the stable release and the running version; otherwise a stable
// release newer than the running version is. Reads the files on the
// calling thread, each within its time-out.
CandidateChoice choose_update_candidate(std::string_view current_version, std::string_view update_channel,
                                        const std::atomic<bool>* cancel = nullptr);

}  // namespace vontra
