/*
 * Turns the body of a catalog download into ordered records, formats them for display and speech,
 * and works out which entries are new since the last stored list. Record fields stay raw JSON
 * values, because the formatting functions treat null, zero and text differently; is_empty_value
 * and text_form are the shared rules for reading them. Parsing comes first, then ordering by name,
 * and new_entries_notice lists new names in the order of the records it is given.
 */
#include "catalog/catalog_model.h"

#include <langinfo.h>
#include <locale.h>
#include <clocale>
#include <cstdint>
#include <set>
#include <unordered_set>

#include "core/codepoints.h"
#include "lang/json_error.h"
#include "lang/lang.h"

namespace vontra {

namespace {

using Json = nlohmann::json;

// The value of `key` in `entry`, or empty text when the key is absent.
Json member_or_empty_text(const Json& entry, const char* key) {
    const auto it = entry.find(key);
    return it == entry.end() ? Json("") : *it;
}

// Needs an entry that passed is_entry, since at("name") throws when the key is absent. An empty
// url counts as missing: {"url": "", "file": "a.bas"} gives the url "a.bas".
CatalogRecord record_of(const Json& entry) {
    CatalogRecord record;
    record.name = entry.at("name");
    record.author = member_or_empty_text(entry, "author");
    record.year = member_or_empty_text(entry, "year");
    const auto url = entry.find("url");
    record.url = (url != entry.end() && !is_empty_value(*url)) ? *url : member_or_empty_text(entry, "file");
    record.instructions = member_or_empty_text(entry, "instructions");
    return record;
}

// Only the presence of the keys is checked, so a name or url of null still makes a record.
bool is_entry(const Json& element) {
    return element.is_object() && element.contains("name") && (element.contains("url") || element.contains("file"));
}

// A value's text trimmed of white space, empty for an empty value.
std::string trimmed_text(const Json& value) {
    if (is_empty_value(value)) return {};
    return std::string(strip_space(text_form(value)));
}

// Encoding and modifier are cut off before comparing: "C.UTF-8" becomes "C" and matches, while
// "cs_CZ.UTF-8" becomes "cs_CZ" and does not.
bool orders_by_bytes(std::string_view locale) {
    const auto language = locale.substr(0, locale.find_first_of(".@"));
    return language == "C" || language == "POSIX";
}

// Whether LC_COLLATE may be set to `name`: the system accepts it, and its
// collation is one of UTF-8 text (or the byte order of C and POSIX). The
// check reads a private copy of the locale, so the process locale is only
// changed for a name that is taken.
bool is_utf8_collation(const char* name) {
    const locale_t probe = newlocale(LC_COLLATE_MASK, name, static_cast<locale_t>(nullptr));
    if (!probe) return false;
    // The resolved name is needed because the empty name stands for whatever the environment
    // selects. Both strings are copied before freelocale, as their storage may go with the locale.
    const std::string resolved = nl_langinfo_l(_NL_LOCALE_NAME(LC_COLLATE), probe);
    const std::string code_set = nl_langinfo_l(_NL_COLLATE_CODESET, probe);
    freelocale(probe);
    return code_set == "UTF-8" || orders_by_bytes(resolved);
}

// Needs at least two names; notice_message handles a single one itself. The loop stops before the
// last name, so A, B, C gives "A, B and C".
std::string joined_names(const std::vector<std::string>& names) {
    std::string joined;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i > 0) joined += ", ";
        joined += names[i];
    }
    return joined + " " + _("and") + " " + names.back();
}

std::string notice_message(const std::vector<std::string>& names) {
    const auto count = static_cast<long long>(names.size());
    if (count == 1)
        return lang::format_message(_("1 new program was added to the catalog: %(name)s."),
                                    lang::NamedArgs{{"name", names[0]}});
    const lang::NamedArgs args = {{"count", count}, {"names", joined_names(names)}};
    if (count <= 4)
        return lang::format_message(_("%(count)d new programs were added to the catalog: %(names)s."), args);
    return lang::format_message(_("A total of %(count)d new programs were added to the catalog: %(names)s."), args);
}

}  // namespace

bool is_empty_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return true;
        case Json::value_t::boolean: return !value.get<bool>();
        case Json::value_t::number_integer: return value.get<int64_t>() == 0;
        case Json::value_t::number_unsigned: return value.get<uint64_t>() == 0;
        case Json::value_t::number_float: return value.get<double>() == 0.0;
        // Strings need their own case: the JSON library's empty() is false for a string value,
        // even one with no characters.
        case Json::value_t::string: return value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object:
        case Json::value_t::binary: return value.empty();
        case Json::value_t::discarded: return true;
    }
    return true;
}

std::string text_form(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: return value.get<std::string>();
        case Json::value_t::number_integer: return std::to_string(value.get<int64_t>());
        case Json::value_t::number_unsigned: return std::to_string(value.get<uint64_t>());
        case Json::value_t::number_float: return lang::float_repr(value.get<double>());
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::null:
        case Json::value_t::discarded: return {};
        // Arrays, objects and binary values become compact JSON. The replace handler keeps invalid
        // UTF-8 inside them from throwing.
        default: return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

CatalogContent parse_catalog(std::string_view body) {
    CatalogContent content;
    Json top;
    try {
        // The JSON parser rejects ill-formed UTF-8, so the body is passed through the replacement
        // step first.
        top = Json::parse(with_replacement_characters(body));
    } catch (const Json::exception& e) {
        content.error = json_error_text(e);
        return content;
    }
    // Valid JSON that is not an array gives no records and no error text, unlike a parse failure.
    if (!top.is_array()) return content;
    for (const auto& element : top) {
        if (is_entry(element)) content.records.push_back(record_of(element));
    }
    return content;
}

NameSortKey sort_key(const CatalogRecord& record, const NameCollation& order) {
    return name_sort_key(text_form(record.name), order);
}

void order_catalog(std::vector<CatalogRecord>& records, const NameCollation& order) {
    stable_sort_by_key(records, [&](const CatalogRecord& record) { return sort_key(record, order); });
}

CatalogContent load_catalog(std::string_view body, const NameCollation& order) {
    auto content = parse_catalog(body);
    order_catalog(content.records, order);
    return content;
}

// Takes the first name that passes the check and that setlocale accepts, with the environment's
// own locale as the last candidate. Only LC_COLLATE changes, and it stays as it was when the
// result is nullopt. The returned name is copied because a later setlocale call may overwrite the
// buffer.
std::optional<std::string> set_catalog_collation_locale() {
    static const char* const names[] = {
        "Czech_Czech Republic.1250", "Czech_Czechia.1250", "cs_CZ", "cs-CZ", "cs_CZ.UTF-8", "cs_CZ.utf8", "czech", "",
    };
    for (const char* name : names) {
        if (!is_utf8_collation(name)) continue;
        if (const char* set = std::setlocale(LC_COLLATE, name)) return std::string(set);
    }
    return std::nullopt;
}

std::string _fmt_year(const Json& year) {
    // Zero has to be tested before is_empty_value, which would also accept it: 0, false and "0"
    // read as "unknown year", but null and "" give empty text.
    const bool zero = (year.is_number() && year.get<double>() == 0.0) || (year.is_boolean() && !year.get<bool>()) ||
                      (year.is_string() && year.get_ref<const std::string&>() == "0");
    if (zero) return _("unknown year");
    if (is_empty_value(year)) return {};
    return text_form(year);
}

std::string _fmt_author(const Json& author) {
    if (is_empty_value(author)) return _("unknown author");
    std::string text = text_form(author);
    // A text of white space alone passes the first test, so it is checked again after stripping. A
    // real author is returned unstripped.
    if (strip_space(text).empty()) return _("unknown author");
    return text;
}

bool has_instructions(const CatalogRecord& record) { return !is_empty_value(record.instructions); }

std::string spoken_row_without_hint(const CatalogRecord& record) {
    return text_form(record.name) + ", " + _fmt_author(record.author) + ", " + _fmt_year(record.year);
}

std::string spoken_row(const CatalogRecord& record) {
    std::string row = spoken_row_without_hint(record);
    if (has_instructions(record)) row += ". " + _("Press F2 for instructions");
    return row;
}

// The url identifies a record, so changing its name alone does not make it new. The name serves
// only when the url is blank.
std::string catalog_id(const CatalogRecord& record) {
    std::string id = trimmed_text(record.url);
    return id.empty() ? trimmed_text(record.name) : id;
}

// A failed or empty load returns with store unset, so it supplies no list that could replace the
// remembered ids. Otherwise store holds the current ids, distinct and in byte order, even when
// there is nothing to announce.
NewEntriesNotice new_entries_notice(const std::vector<CatalogRecord>& records, const Json& stored, bool load_failed) {
    NewEntriesNotice notice;
    if (load_failed || records.empty()) return notice;

    std::vector<std::string> ids;  // one per record, empty for a record without one
    ids.reserve(records.size());
    for (const auto& record : records) ids.push_back(catalog_id(record));
    std::set<std::string> current;  // std::string orders by byte, which for UTF-8 is code-point order
    for (const auto& id : ids) {
        if (!id.empty()) current.insert(id);
    }
    notice.store.emplace(current.begin(), current.end());

    std::unordered_set<std::string> seen;
    // Anything but an array counts as no history. Entries go through text_form, so a stored number
    // 5 matches the id "5".
    if (stored.is_array()) {
        for (const auto& entry : stored) {
            if (!is_empty_value(entry)) seen.insert(text_form(entry));
        }
    }
    if (seen.empty()) return notice;  // the first load: remember, say nothing

    std::vector<std::string> names;
    std::vector<std::string> new_ids;  // distinct, in display order
    std::unordered_set<std::string> listed;
    // With "a" stored and records a, b and c named A, B and C, a is skipped, names becomes B, C
    // and the message announces 2 programs. Records without an id are passed over.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (ids[i].empty() || seen.count(ids[i])) continue;
        if (listed.insert(ids[i]).second) new_ids.push_back(ids[i]);
        std::string name = trimmed_text(records[i].name);
        if (!name.empty()) names.push_back(std::move(name));
    }
    if (new_ids.empty()) return notice;
    // When no new record has a usable name, the ids are listed instead, so notice_message gets at
    // least one item.
    if (names.empty()) names = std::move(new_ids);

    notice.message = notice_message(names);
    notice.spoken = *notice.message + " " + _("Press Enter.");
    return notice;
}

}  // namespace vontra
