#include "lang/name_order.h"

#include <clocale>
#include <map>
#include <memory>
#include <mutex>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "lang/language_files.h"

namespace vontra {

namespace {

icu::UnicodeString to_unicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string to_utf8(const icu::UnicodeString& u) {
    std::string out;
    u.toUTF8String(out);
    return out;
}

// "cs_CZ.UTF-8" and "de_DE@euro" name the ICU locales "cs_CZ" and "de_DE".
std::string icu_locale_id(std::string_view locale) { return std::string(locale.substr(0, locale.find_first_of(".@"))); }

bool orders_by_code_point(std::string_view icu_id) { return icu_id == "C" || icu_id == "POSIX"; }

// One collator per locale, made on first use and shared by every thread
// (ICU collators may be used concurrently through their const methods).
// None when ICU cannot make one: the name then orders by code point.
const icu::Collator* collator_for(const std::string& icu_id) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::Collator>> collators;
    const std::lock_guard lock(mutex);
    auto it = collators.find(icu_id);
    if (it == collators.end()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale(icu_id.c_str()), status));
        if (U_FAILURE(status)) made.reset();
        it = collators.emplace(icu_id, std::move(made)).first;
    }
    return it->second.get();
}

}  // namespace

NameCollation NameCollation::current() {
    const char* locale = std::setlocale(LC_COLLATE, nullptr);
    return {_CZECH_LOCALE_OK, locale ? locale : "C"};
}

std::string collation_key(std::string_view name, std::string_view locale) {
    const std::string id = icu_locale_id(locale);
    const icu::Collator* collator = orders_by_code_point(id) ? nullptr : collator_for(id);
    if (!collator) return to_utf8(to_unicode(name));
    const icu::UnicodeString text = to_unicode(name);
    std::string key(64, '\0');
    int32_t length =
        collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (length > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(length));
        length = collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
    }
    // The key's length counts its closing zero byte, which orders nothing.
    key.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);
    return key;
}

std::string accent_folded(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString text = to_unicode(name);
    if (U_SUCCESS(status)) text = nfkd->normalize(text, status);
    std::string folded;
    folded.reserve(static_cast<std::size_t>(text.length()));
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t unit = text.charAt(i);
        if (unit >= 0x80) continue;  // every unit of a character outside ASCII is 0x80 or above
        const char c = static_cast<char>(unit);
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return folded;
}

std::string lower_cased(std::string_view name) {
    icu::UnicodeString text = to_unicode(name);
    text.toLower(icu::Locale::getRoot());
    return to_utf8(text);
}

NameSortKey name_sort_key(std::string_view name, const NameCollation& order) {
    if (order.use_collation) return {collation_key(name, order.locale), {}};
    return {accent_folded(name), lower_cased(name)};
}

std::string file_sort_key(std::string_view name, const NameCollation& order) {
    auto key = name_sort_key(name, order);
    if (order.use_collation) return std::move(key.primary);
    return key.primary + '\0' + key.secondary;
}

}  // namespace vontra
