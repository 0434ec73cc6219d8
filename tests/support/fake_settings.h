// A settings dictionary in memory for components that read and change the
// settings through SettingsAccess: the same reading rules as the window's
// store (a value of the wrong type reads as the default), no file.
#pragma once

#include <mutex>

#include "core/settings_access.h"

namespace vontra::testing {

// Keeps one JSON value behind one mutex and answers typed reads from it. The typed getters go
// through get(), which copies the entry out under the lock, so they check and convert their own
// copy after the lock is released. The mutex is not recursive: a method that already holds it must
// not call get() or a typed getter.
class FakeSettings : public SettingsAccess {
public:
    explicit FakeSettings(Json values = Json::object()) : values_(std::move(values)) {}

    // A stored null is still an entry: it comes back as an optional holding null, while an absent
    // key gives nullopt.
    std::optional<Json> get(std::string_view key) const override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = values_.find(std::string(key));
        if (it == values_.end()) return std::nullopt;
        return *it;
    }
    bool get_bool(std::string_view key, bool default_value) const override {
        auto v = get(key);
        return v && v->is_boolean() ? v->get<bool>() : default_value;
    }
    int get_int(std::string_view key, int default_value) const override {
        auto v = get(key);
        // A stored 3 is returned, but 3.0 is a floating-point number and gives the default.
        return v && v->is_number_integer() ? v->get<int>() : default_value;
    }
    std::string get_string(std::string_view key, const std::string& default_value) const override {
        auto v = get(key);
        return v && v->is_string() ? v->get<std::string>() : default_value;
    }
    std::optional<std::string> get_optional_string(std::string_view key) const override {
        auto v = get(key);
        if (!v || !v->is_string()) return std::nullopt;
        return v->get<std::string>();
    }
    // Entries that are not strings are skipped one by one: ["a", 1, "b"] gives "a" and "b". An
    // absent key or a value that is no array gives an empty list.
    std::vector<std::string> get_string_list(std::string_view key) const override {
        std::vector<std::string> out;
        auto v = get(key);
        if (v && v->is_array())
            for (const auto& e : *v)
                if (e.is_string()) out.push_back(e.get<std::string>());
        return out;
    }
    Json snapshot() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }
    void set(std::string_view key, Json value) override {
        std::lock_guard<std::mutex> lock(mutex_);
        values_[std::string(key)] = std::move(value);
    }
    void replace(Json settings) override {
        std::lock_guard<std::mutex> lock(mutex_);
        values_ = std::move(settings);
    }

private:
    mutable std::mutex mutex_;
    Json values_;
};

}  // namespace vontra::testing
