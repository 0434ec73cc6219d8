// Variable keys and arrays. The dialect tells variables apart by the first
// two characters of their names (upper case, "$" kept for strings) and user
// functions by the two characters after FN.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "basic/program_memory.h"
#include "basic/value.h"

namespace vontra {

// Whether a variable name (or key) names a string variable: it ends in "$".
inline bool is_string_var_name(std::string_view name) { return !name.empty() && name.back() == '$'; }

// SCORE -> SC, name$ -> NA$, a -> A; a lone "$" gives the empty text.
std::string normalize_var_name(std::string_view name);
// A non-text name (a number) gives its text form.
std::string normalize_var_name(const Value& name);
// FNSUB -> FNSU, fnab -> FNAB; names shorter than three characters or not
// beginning with FN come back unchanged.
std::string normalize_fn_name(std::string_view name);

// The scalar variables of a program by variable key. Every value is stored
// through set(), which counts its text against the program memory budget.
class ScalarVars {
public:
    using Map = std::unordered_map<std::string, Value>;
    using const_iterator = Map::const_iterator;

    // Every store of variables, and every clear() or assignment of one,
    // has an epoch no other had: a place taken from a store stays good
    // while its epoch is the same.
    ScalarVars() : epoch_(next_epoch()) {}
    ScalarVars(const ScalarVars& other) : charge_(other.charge_), map_(other.map_), epoch_(next_epoch()) {}
    ScalarVars(ScalarVars&& other) noexcept
        : charge_(std::move(other.charge_)), map_(std::move(other.map_)), epoch_(next_epoch()) {
        other.epoch_ = next_epoch();
    }
    ScalarVars& operator=(const ScalarVars& other) {
        charge_ = other.charge_;
        map_ = other.map_;
        epoch_ = next_epoch();
        return *this;
    }
    ScalarVars& operator=(ScalarVars&& other) noexcept {
        charge_ = std::move(other.charge_);
        map_ = std::move(other.map_);
        epoch_ = next_epoch();
        other.epoch_ = next_epoch();
        return *this;
    }
    std::uint64_t epoch() const { return epoch_; }
    // The stored value of `key` (first stored as `initial`), as a place
    // that stays put until the epoch changes. Change it through store().
    Value& place(const std::string& key, Value initial) { return const_cast<Value&>(get_or_add(key, std::move(initial))); }
    // set() into a place this store gave.
    void store(Value& place, Value value) {
        charge_.replace(stored_text_bytes(place), stored_text_bytes(value));
        place = std::move(value);
    }

    // Stores `value` under `key`. Past the budget: std::bad_alloc, and the
    // old value stays.
    void set(const std::string& key, Value value);
    // The value under `key`, first stored as `initial` when there is none.
    const Value& get_or_add(const std::string& key, Value initial);
    // Appends `tail` to the text under `key` (which must hold one) in
    // place. Past the budget: std::bad_alloc, and the text stays as it was.
    void append_text(const std::string& key, std::string_view tail);
    void clear() {
        map_.clear();
        charge_.clear();
        epoch_ = next_epoch();
    }

    const_iterator find(const std::string& key) const { return map_.find(key); }
    const Value& at(const std::string& key) const { return map_.at(key); }
    std::size_t count(const std::string& key) const { return map_.count(key); }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    std::size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }

private:
    static std::uint64_t next_epoch();

    MemoryCharge charge_;
    Map map_;
    std::uint64_t epoch_;
};

// A BASIC array. Each dimension's size is the declared bound plus one, so
// indices run from 0 to the bound; elements start as 0.0, or as the empty
// text in a string array. Elements are stored flat, first index slowest;
// every element is its own value, so rows never share storage. The
// elements and their texts count against the program memory budget: a DIM
// or a store past it fails with std::bad_alloc.
class BasicArray {
public:
    // The most elements one array may hold. A larger DIM (or an array
    // created on first use with many indices) fails with a value error
    // instead of exhausting memory.
    static constexpr std::size_t MAX_ELEMENTS = std::size_t{1} << 22;

    // `bounds`: the declared upper bound of each dimension (at least one).
    explicit BasicArray(std::span<const long long> bounds, bool is_string = false);
    BasicArray(std::initializer_list<long long> bounds, bool is_string = false)
        : BasicArray(std::span<const long long>(bounds.begin(), bounds.size()), is_string) {}

    // The element at `indices` (one per dimension, first dimension first).
    const Value& get_value(std::span<const long long> indices) const;
    // Stores `value` unchanged; a text into a numeric array or a number into
    // a string array is a type error. Nothing is stored when a check fails.
    void set_value(std::span<const long long> indices, Value value);

    const Value& get_value(std::initializer_list<long long> indices) const {
        return get_value(std::span<const long long>(indices.begin(), indices.size()));
    }
    void set_value(std::initializer_list<long long> indices, Value value) {
        set_value(std::span<const long long>(indices.begin(), indices.size()), std::move(value));
    }

    // The element at `indices` when there is one index per dimension and
    // each is in range; null otherwise (get_value and set_value then give
    // the error).
    Value* element_if_in_range(std::span<const long long> indices) {
        if (indices.size() != dims.size()) return nullptr;
        std::size_t offset = 0;
        for (std::size_t i = 0; i < dims.size(); ++i) {
            if (indices[i] < 0 || indices[i] >= dims[i]) return nullptr;
            offset = offset * static_cast<std::size_t>(dims[i]) + static_cast<std::size_t>(indices[i]);
        }
        return &data[offset];
    }
    // set_value of a number into a numeric array's number, in place; false
    // (nothing stored) where set_value must decide.
    bool set_number(std::span<const long long> indices, double value) {
        if (is_string) return false;
        Value* element = element_if_in_range(indices);
        double* number = element ? std::get_if<double>(element) : nullptr;
        if (!number) return false;
        *number = value;
        return true;
    }

    // The size of each dimension (bound + 1).
    std::vector<long long> dims;
    bool is_string = false;

private:
    // Counted before the elements exist, and copied before them.
    MemoryCharge charge_;

public:
    // The elements, flat. Change them through set_value.
    std::vector<Value> data;

private:
    void check_count(std::span<const long long> indices) const;
    std::size_t offset_of(std::span<const long long> indices, bool setting) const;
};

// The arrays of a program by variable key.
using ArrayVars = std::unordered_map<std::string, BasicArray>;

// The array `key` names; an array used before DIM is created here with the
// bound 10 in each of its `dimensions` (a string array when `is_string`).
BasicArray& auto_dimensioned_array(ArrayVars& arrays, const std::string& key, bool is_string,
                                   std::size_t dimensions);

// An array as last found by its key. Arrays go only when the variables
// are cleared or replaced, which gives the scalar store a new epoch, and
// an array made meanwhile changes the count; either makes the place stale.
struct ArrayPlace {
    const ArrayVars* arrays = nullptr;  // the store it was found in
    std::uint64_t epoch = 0;
    std::size_t count = 0;
    BasicArray* array = nullptr;

    // auto_dimensioned_array, found again only when the place is stale;
    // `scalar_epoch` is that of the scalar store cleared with `store`.
    BasicArray& find(ArrayVars& store, std::uint64_t scalar_epoch, const std::string& key, bool is_string,
                     std::size_t dimensions) {
        if (!array || arrays != &store || epoch != scalar_epoch || count != store.size()) [[unlikely]]
            *this = {&store, scalar_epoch, store.size(), &auto_dimensioned_array(store, key, is_string, dimensions)};
        return *array;
    }
};

}  // namespace vontra
