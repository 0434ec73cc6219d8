/*
 * Reads version texts from the web server, turns them into comparable keys and picks the update to
 * offer. A text from the server must first pass the strict form check; it is then split into
 * numbers kept as digit strings, and the keys are compared as vectors. The stable file is read
 * first and a failure there ends the choice, while the beta file can only add a candidate.
 */
#include "catalog/versions.h"

#include <utility>

#include "core/codepoints.h"
#include "platform/https.h"
#include "platform/server_address.h"

namespace vontra {

namespace {

// The length of the run of ASCII digits at `pos`.
std::size_t digits_at(std::string_view s, std::size_t pos) {
    std::size_t end = pos;
    while (end < s.size() && is_ascii_digit(s[end])) ++end;
    return end - pos;
}

// An empty text is refused, which is what makes "1..2" unreadable as a key.
bool is_digits(std::string_view s) { return !s.empty() && digits_at(s, 0) == s.size(); }

// Whether "beta" in any letter case stands at `pos`.
bool beta_at(std::string_view s, std::size_t pos) {
    constexpr std::string_view beta = "beta";
    // The unsigned subtraction needs a `pos` within `s`; both callers make sure of that first.
    if (s.size() - pos < beta.size()) return false;
    for (std::size_t i = 0; i < beta.size(); ++i) {
        const char c = s[pos + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != beta[i]) return false;
    }
    return true;
}

// The numbers of "1.38.0", padded with zeros to three; empty when a group
// is not digits (an empty group, a letter).
VersionKey dotted_numbers(std::string_view s) {
    VersionKey key;
    for (std::size_t start = 0;;) {
        const std::size_t dot = s.find('.', start);
        // After the last dot of "1.38." the start equals the text's length, where substr still
        // gives an empty group, and the whole key is given up.
        const std::string_view group = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
        if (!is_digits(group)) return {};
        key.push_back(VersionNumber::from_digits(group));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    while (key.size() < 3) key.emplace_back(0);
    return key;
}

}  // namespace

VersionNumber::VersionNumber(std::uint64_t value) : digits_(std::to_string(value)) {}

VersionNumber VersionNumber::from_digits(std::string_view digits) {
    VersionNumber n;
    const std::size_t first = digits.find_first_not_of('0');
    // "08" becomes "8"; for "000" nothing is found and the "0" of the default constructor stays.
    if (first != std::string_view::npos) n.digits_ = std::string(digits.substr(first));
    return n;
}

bool _is_valid_version(std::string_view v) {
    const std::string_view s = strip_space(v);
    std::size_t pos = 0;
    // "1.38beta1" is read as 1, the dot, 38, then "beta" at position 4 and the digit at 8, which
    // ends at the length 9. "1.38." fails because no digit follows its last dot.
    for (;;) {
        const std::size_t n = digits_at(s, pos);
        if (n == 0) return false;
        pos += n;
        if (pos == s.size() || s[pos] != '.') break;
        ++pos;
    }
    if (pos < s.size() && beta_at(s, pos)) {
        pos += 4;
        const std::size_t n = digits_at(s, pos);
        if (n == 0) return false;
        pos += n;
    }
    return pos == s.size();
}

VersionKey _parse_ver(std::string_view v) {
    const std::string_view s = strip_space(v);
    const std::size_t numbers_end = s.find_first_not_of("0123456789.");
    // For "1.38beta2" the numbers end at 4 and the beta number starts at 8, giving 1, 38, 0, 0, 2.
    // When a condition fails, as for "1.38beta", the whole text goes to dotted_numbers below,
    // which refuses the letters and so gives an empty key.
    if (numbers_end != 0 && numbers_end != std::string_view::npos && beta_at(s, numbers_end) &&
        is_digits(s.substr(numbers_end + 4))) {
        VersionKey key = dotted_numbers(s.substr(0, numbers_end));
        if (key.empty()) return key;
        key.emplace_back(0);
        key.push_back(VersionNumber::from_digits(s.substr(numbers_end + 4)));
        return key;
    }
    VersionKey key = dotted_numbers(s);
    if (key.empty()) return key;
    key.emplace_back(1);
    key.emplace_back(0);
    return key;
}

std::string to_string(const VersionKey& key) {
    std::string out;
    for (const auto& n : key) {
        if (!out.empty()) out += ", ";
        out += n.digits();
    }
    return out;
}

VersionFile read_version_file(std::string_view name, const std::atomic<bool>* cancel) {
    auto request = https::request_for(https::Purpose::version, server::interpreter_url(name));
    request.cancel = cancel;
    const https::Response response = https::get(request);
    if (!response.ok()) return {std::nullopt, response.error};
    return {std::string(strip_space(with_replacement_characters(response.body))), {}};
}

CandidateChoice choose_update_candidate(std::string_view current_version, std::string_view update_channel,
                                        const std::atomic<bool>* cancel) {
    const VersionFile stable = read_version_file(STABLE_VERSION_FILE, cancel);
    if (!stable.text) return {CandidateEnd::read_failed, stable.error, std::nullopt};
    if (stable.text->empty() || !_is_valid_version(*stable.text)) return {CandidateEnd::invalid_stable, {}, {}};

    std::optional<std::string> beta_text;
    if (update_channel == "beta") {
        VersionFile beta = read_version_file(BETA_VERSION_FILE, cancel);
        // A beta text that is missing, empty or malformed leaves `beta_text` unset, and the choice
        // goes on with the stable release alone.
        if (beta.text && !beta.text->empty() && _is_valid_version(*beta.text)) beta_text = std::move(beta.text);
    }

    const VersionKey current_key = _parse_ver(current_version);
    const VersionKey stable_key = _parse_ver(*stable.text);
    // The running version has not been through the form check. An empty key sorts below every
    // other, so without this stop an unreadable running version would be offered any stable
    // release.
    if (current_key.empty() || stable_key.empty()) return {CandidateEnd::empty_key, {}, {}};

    const auto offer = [](const std::string& version, std::string_view installer) {
        return CandidateChoice{
            CandidateEnd::candidate, {}, UpdateCandidate{version, server::interpreter_url(installer)}};
    };
    if (beta_text) {
        const VersionKey beta_key = _parse_ver(*beta_text);
        // With 1.38beta1 running, 1.37 stable and 1.38beta2 as the beta, the beta wins. Once 1.38
        // is the stable release, 1.38beta2 sorts below it and the stable installer is offered
        // instead.
        if (beta_key > stable_key && beta_key > current_key) return offer(*beta_text, BETA_INSTALLER);
    }
    if (stable_key > current_key) return offer(*stable.text, STABLE_INSTALLER);
    return {CandidateEnd::no_candidate, {}, {}};
}

}  // namespace vontra
