/*
 * Builds the keys that names are stored under and keeps scalars and array elements within the
 * program memory budget. Stores charge the new size first and change the value only once that has
 * gone through, so a refusal leaves the old value in place. Epochs from one shared counter tell
 * holders of a place when a scalar store was cleared or replaced.
 */
#include "basic/variables.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>

#include "basic/errors.h"
#include "core/codepoints.h"
#include "lang/lang.h"

namespace vontra {

std::string normalize_var_name(std::string_view name) {
    const bool is_string = is_string_var_name(name);
    // The "$" comes off before the cut and goes back after it, so "NAME$" becomes "NA$" rather
    // than "NA", the key of a numeric variable.
    if (is_string) name.remove_suffix(1);
    if (name.empty()) return {};
    std::string key = to_upper(code_point_range(name, 0, 2));
    if (is_string) key += '$';
    return key;
}

std::string normalize_var_name(const Value& name) {
    // The explicit view selects the overload above; a std::string converts equally well to either
    // parameter type, so the bare call would be ambiguous.
    if (const auto* s = std::get_if<std::string>(&name)) return normalize_var_name(std::string_view(*s));
    return plain_text(name);
}

std::string normalize_fn_name(std::string_view name) {
    if (count_code_points(name) < 3 || to_upper(code_point_range(name, 0, 2)) != "FN") return std::string(name);
    return "FN" + to_upper(code_point_range(name, 2, 4));
}

BasicArray& auto_dimensioned_array(ArrayVars& arrays, const std::string& key, bool is_string,
                                   std::size_t dimensions) {
    auto array = arrays.find(key);
    if (array == arrays.end()) {
        // Each bound of 10 makes 11 elements, so six dimensions (1,771,561) fit under
        // MAX_ELEMENTS, and seven (19,487,171) make the constructor throw before anything enters
        // the map.
        const std::vector<long long> bounds(dimensions, 10);
        array = arrays.emplace(key, BasicArray(bounds, is_string)).first;
    }
    return array->second;
}

BasicArray::BasicArray(std::span<const long long> bounds, bool is_string) : is_string(is_string) {
    if (bounds.empty()) throw ValueError(_("The array must have at least one dimension."));
    dims.reserve(bounds.size());
    // Count the elements without overflowing; anything above the limit is
    // refused before memory is touched.
    std::size_t count = 1;
    for (long long bound : bounds) {
        const long long size = bound == std::numeric_limits<long long>::max() ? bound : bound + 1;
        dims.push_back(size);
        const std::size_t n = size <= 0 ? 0 : std::min<unsigned long long>(static_cast<unsigned long long>(size), MAX_ELEMENTS + 1);
        // Dividing first avoids overflow: for 3000 by 3000 elements, 4194304 / 3000 is 1398, below
        // the count of 3000, so the count becomes MAX_ELEMENTS + 1 without multiplying.
        count = (n != 0 && count > MAX_ELEMENTS / n) ? MAX_ELEMENTS + 1 : count * n;
    }
    const auto too_large = [] {
        return ValueError(lang::format_message(_("Array too large: more than %(limit)s elements."),
                                               lang::NamedArgs{{"limit", MAX_ELEMENTS}}));
    };
    if (count > MAX_ELEMENTS) throw too_large();
    // This stands outside the try block, so a budget refusal stays std::bad_alloc, while a failed
    // allocation below becomes the "too large" error.
    charge_.replace(0, count * sizeof(Value));
    try {
        data.assign(count, is_string ? Value(std::string()) : Value(0.0));
    } catch (const std::bad_alloc&) {
        throw too_large();
    }
}

// Has to run before offset_of, which reads one index per dimension without looking at how many
// there are.
void BasicArray::check_count(std::span<const long long> indices) const {
    if (indices.size() != dims.size())
        throw ValueError(lang::format_message(_("Incorrect number of indices. Expected %(expected)s, got %(actual)s."),
                                              lang::NamedArgs{{"expected", dims.size()}, {"actual", indices.size()}}));
}

std::size_t BasicArray::offset_of(std::span<const long long> indices, bool setting) const {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < dims.size(); ++i) {
        const long long index = indices[i];
        if (index < 0 || index >= dims[i]) {
            if (setting && i + 1 == dims.size())
                throw ValueError(lang::format_message(
                    _("Index %(last_index)s is out of range for the last dimension (0-%(max_val)s)."),
                    lang::NamedArgs{{"last_index", index}, {"max_val", dims[i] - 1}}));
            throw ValueError(
                lang::format_message(_("Index %(index)s is out of range for dimension %(dim_idx)s (0-%(max_val)s)."),
                                     lang::NamedArgs{{"index", index}, {"dim_idx", i}, {"max_val", dims[i] - 1}}));
        }
        // With sizes {3, 4}, the indices {1, 2} give 1 * 4 + 2 = 6.
        offset = offset * static_cast<std::size_t>(dims[i]) + static_cast<std::size_t>(index);
    }
    return offset;
}

const Value& BasicArray::get_value(std::span<const long long> indices) const {
    check_count(indices);
    return data[offset_of(indices, false)];
}

void BasicArray::set_value(std::span<const long long> indices, Value value) {
    check_count(indices);
    const std::size_t offset = offset_of(indices, true);
    const bool is_text = std::holds_alternative<std::string>(value);
    if (is_string && !is_text) throw TypeError(_("Cannot assign a number to a string array."));
    if (!is_string && is_text) throw TypeError(_("Cannot assign a string to a numeric array."));
    charge_.replace(stored_text_bytes(data[offset]), stored_text_bytes(value));
    data[offset] = std::move(value);
}

void ScalarVars::set(const std::string& key, Value value) {
    // A new key starts with a placeholder number, which is taken out again if the charge is
    // refused, so a failed set() leaves no trace of the key.
    auto [place, added] = map_.try_emplace(key, 0.0);
    try {
        charge_.replace(stored_text_bytes(place->second), stored_text_bytes(value));
    } catch (...) {
        if (added) map_.erase(place);
        throw;
    }
    place->second = std::move(value);
}

void ScalarVars::append_text(const std::string& key, std::string_view tail) {
    std::string& text = std::get<std::string>(map_.at(key));
    const std::size_t before = text.size();
    charge_.replace(before, before + tail.size());
    try {
        text.append(tail);
    } catch (...) {
        charge_.replace(before + tail.size(), before);
        throw;
    }
}

std::uint64_t ScalarVars::next_epoch() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

const Value& ScalarVars::get_or_add(const std::string& key, Value initial) {
    const auto place = map_.find(key);
    if (place != map_.end()) return place->second;
    set(key, std::move(initial));
    // set() returns nothing, hence the second lookup. Later insertions do not move the entry, so
    // the reference holds until the map is cleared or replaced.
    return map_.find(key)->second;
}

}  // namespace vontra
