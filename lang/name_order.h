// The order of names in the program's sorted lists: the program-open list
// (its `file_sort_key`) and the program catalog (its `sort_key`). Both sort
// by one rule, each in its own key form:
//
// - With a collation locale (`_CZECH_LOCALE_OK` true): the collation of the
//   locale that LC_COLLATE holds, computed by ICU from the locale's name
//   (so the installed C locale's tables and code set play no part); the C
//   and POSIX locales order by code point.
// - Without one: the accent-folded name (NFKD, every character outside
//   ASCII dropped, lower-cased), then the whole name lower-cased.
//
// Names are UTF-8; an invalid byte counts as U+FFFD. No wx; safe from any
// thread.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vontra {

// Which of the two orders a list follows.
struct NameCollation {
    bool use_collation = false;  // _CZECH_LOCALE_OK
    std::string locale;          // an LC_COLLATE name: "cs_CZ.UTF-8", "C", ...

    // The order in force now: _CZECH_LOCALE_OK and the process's LC_COLLATE.
    // Reads the process locale: call it on the thread that sets the locale
    // and hand the result to the thread that sorts.
    static NameCollation current();
};

// The collation key of `name` under `locale`: keys compared as plain byte
// strings order the names as that locale's collation does. For C and POSIX
// (with any code set) the key is the name itself: code-point order.
std::string collation_key(std::string_view name, std::string_view locale);
// The name in compatibility decomposition (NFKD) with every character
// outside ASCII dropped, lower-cased: "Čížek" gives "cizek".
std::string accent_folded(std::string_view name);
// The whole name lower-cased (full Unicode case mapping).
std::string lower_cased(std::string_view name);

// The catalog's key: a pair compared element by element, (collation key,
// empty) with a collation, else (accent-folded name, lower-cased name).
struct NameSortKey {
    std::string primary;
    std::string secondary;
    friend auto operator<=>(const NameSortKey&, const NameSortKey&) = default;
};
NameSortKey name_sort_key(std::string_view name, const NameCollation& order);

// The program-open list's key: one text compared by code point, the
// collation key with a collation, else the accent-folded name, a NUL and
// the lower-cased name. For names without a NUL it orders as name_sort_key.
std::string file_sort_key(std::string_view name, const NameCollation& order);

// Sorts `items` stably by `key_of(item)`, computing each key once: items
// with equal keys keep their order.
template <typename T, typename KeyOf>
void stable_sort_by_key(std::vector<T>& items, KeyOf key_of) {
    using Key = decltype(key_of(items.front()));
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (const auto& item : items) keys.push_back(key_of(item));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

}  // namespace vontra
