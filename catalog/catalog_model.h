// The program catalog without its window: catalog.json to records, their
// name order, the Author and Year columns, the spoken row, the collation
// locale of the loader and the new-entries notice. No wx; the catalog
// dialog calls these on its GUI thread and its loading thread as marked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lang/name_order.h"

namespace vontra {

// One catalog entry. Each field keeps the value the JSON reader gave it
// (text, number, ...); an absent key is empty text.
struct CatalogRecord {
    nlohmann::json name = "";
    nlohmann::json author = "";
    nlohmann::json year = "";
    nlohmann::json url = "";  // from `file` when `url` is absent or empty
    nlohmann::json instructions = "";
};

// Empty values: null, false, zero, empty text, an empty array or object.
bool is_empty_value(const nlohmann::json& value);
// What a value shows or speaks: text unchanged, integers in decimal digits,
// other numbers in their shortest form ("1993.5"); null is empty text,
// true and false are "true" and "false", arrays and objects their JSON.
std::string text_form(const nlohmann::json& value);

// The records of a catalog.json body, in catalog order (any thread).
// Invalid UTF-8 is replaced by U+FFFD before parsing. A top level that is
// not an array gives no records and no error; a body that is not JSON gives
// no records and the parser's description in `error`.
struct CatalogContent {
    std::vector<CatalogRecord> records;
    std::optional<std::string> error;
};
CatalogContent parse_catalog(std::string_view body);

// The order key of a record: name_sort_key of its name's text form.
NameSortKey sort_key(const CatalogRecord& record, const NameCollation& order);
// Puts the records in name order; records with equal keys keep their order.
void order_catalog(std::vector<CatalogRecord>& records, const NameCollation& order);
// parse_catalog, then order_catalog: the loading thread's work once the
// body is in. `order` is taken on the GUI thread (NameCollation::current()
// after set_catalog_collation_locale()).
CatalogContent load_catalog(std::string_view body, const NameCollation& order);

// The collation locale step of a catalog load: sets LC_COLLATE alone (the
// other categories, numbers among them, stay as they are) to the first of
// the Czech locale names, then the user's default locale (""), that the
// system accepts with the UTF-8 code set (C and POSIX count, their byte
// order being code-point order). The locale stays set afterwards. Returns
// the locale set, or none when every name was refused (LC_COLLATE is then
// unchanged). Call it on the GUI thread before the loading thread starts:
// setting the locale while other threads use it is not safe.
std::optional<std::string> set_catalog_collation_locale();

// The Year column and the year in spoken rows: "unknown year" for 0, 0.0,
// false and "0"; empty text for any other empty value; else the text form.
std::string _fmt_year(const nlohmann::json& year);
// The Author column and the author in spoken rows: "unknown author" for an
// empty author or one of white space only; else the text form, not trimmed.
std::string _fmt_author(const nlohmann::json& author);
// Whether the record has instructions to open with F2 (a non-empty value).
bool has_instructions(const CatalogRecord& record);

// The row without the instructions hint: name, author and year joined by
// ", " (also when the year is empty).
std::string spoken_row_without_hint(const CatalogRecord& record);
// The spoken row: the row, then ". Press F2 for instructions" when the
// record has instructions.
std::string spoken_row(const CatalogRecord& record);

// The identity of a record in the new-entries notice: its url's text
// trimmed of white space, else its name's; empty for none.
std::string catalog_id(const CatalogRecord& record);

// What a finished load tells and remembers (settings key
// `catalog_last_seen_ids`).
struct NewEntriesNotice {
    // The notice, for the box; none when there is nothing to tell.
    std::optional<std::string> message;
    // The notice followed by " Press Enter.", for the speech; empty with no notice.
    std::string spoken;
    // The list to store, the distinct ids in code-point order; none to leave
    // the stored list as it is.
    std::optional<std::vector<std::string>> store;
};
// `records`: the loaded catalog in display order. `stored`: the raw stored
// value of `catalog_last_seen_ids`, null when the key is missing (anything
// but a list counts as an empty list; its empty or false entries are
// dropped, the others compared as their text form). `load_failed`: the
// load reported an error. A failed load, or one that gave no records,
// tells nothing and leaves the stored list as it is, so that the next load
// still compares with the last catalog the user saw.
NewEntriesNotice new_entries_notice(const std::vector<CatalogRecord>& records, const nlohmann::json& stored,
                                    bool load_failed);

}  // namespace vontra
