/*
 * Builds one table of all classified keywords at compile time and answers keyword_class() from it
 * with a binary search over packed integers. The static assertions check the tables of the header
 * during compilation, so an edit that breaks their order or uniqueness does not build.
 */
#include "basic/token_tables.h"

#include <cstdint>

namespace vontra {
namespace {

using Entry = std::pair<std::uint64_t, KeywordClass>;

// 53 + 40 + 15 + 2 + 3 = 113 entries.
constexpr std::size_t CLASSIFIED_COUNT = token_tables_detail::COMMAND_CLASS.size() +
                                         token_tables_detail::FUNCTION_CLASS.size() +
                                         token_tables_detail::OPERATOR_CLASS.size() +
                                         token_tables_detail::CONSTANTS_CLASS.size() +
                                         token_tables_detail::KEYWORD_FUNCTION_CLASS.size();

// Every classified keyword with its class, sorted by packed text for one
// binary search.
constexpr auto classified_table() {
    std::array<Entry, CLASSIFIED_COUNT> a{};
    std::size_t n = 0;
    for (KeywordClass c : {KeywordClass::COMMAND, KeywordClass::FUNCTION, KeywordClass::OPERATOR,
                           KeywordClass::CONSTANTS, KeywordClass::KEYWORD_FUNCTION})
        for (std::string_view w : TOKEN_TYPES.of(c)) a[n++] = {pack_keyword(w), c};
    // Packed order is not alphabetical: a shorter word packs to a smaller number, so "TO" comes
    // before "AND". The search in keyword_class() must compare the same way.
    std::sort(a.begin(), a.end(), [](const Entry& x, const Entry& y) { return x.first < y.first; });
    return a;
}
constexpr auto CLASSIFIED = classified_table();

// Equal keys are neighbours after sorting, so comparing adjacent entries finds every duplicate.
constexpr bool classes_are_disjoint() {
    for (std::size_t i = 1; i < CLASSIFIED.size(); ++i)
        if (CLASSIFIED[i - 1].first == CLASSIFIED[i].first) return false;
    return true;
}
constexpr bool texts_are_distinct() {
    // If two bytes had the same text, REVERSE_TOKENS could return only one of them.
    const auto& t = token_tables_detail::REVERSE_TABLE;
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i - 1].first == t[i].first) return false;
    return true;
}
static_assert(classes_are_disjoint(), "a keyword is in two classes");
static_assert(texts_are_distinct(), "two bytes share a keyword");
static_assert(STANDARD_TOKENS.size() == 108 && REVERSE_TOKENS.size() == 108);
// Spot checks at the start, middle and end of the byte table: a text dropped or inserted shifts
// those after it and changes their codes.
static_assert(REVERSE_TOKENS.find("PRINT") == 0x96 && STANDARD_TOKENS.find(0xB6) == "ERROR");
static_assert(STANDARD_TOKENS.find(0xEB) == "DATE$" && !STANDARD_TOKENS.find(0xEC));

}  // namespace

std::optional<KeywordClass> keyword_class(std::string_view word) {
    if (word.empty() || word.size() > KeywordKey::MAX_LENGTH) return std::nullopt;
    const KeywordKey key(word);
    const std::string_view u = key.view();
    // Rejects words with non-ASCII characters, which the 7-bit packing cannot hold.
    if (u.empty()) return std::nullopt;
    const std::uint64_t packed = pack_keyword(u);
    auto it = std::lower_bound(CLASSIFIED.begin(), CLASSIFIED.end(), packed,
                               [](const Entry& e, std::uint64_t k) { return e.first < k; });
    // lower_bound may stop at the next larger key, so a hit needs an exact match.
    if (it == CLASSIFIED.end() || it->first != packed) return std::nullopt;
    return it->second;
}

}  // namespace vontra
