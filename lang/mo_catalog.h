// A message catalog read from a GNU gettext .mo file: message id to
// translation. Read once, then only looked up (safe from any thread).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lang {

class MoCatalog {
public:
    // Reads the catalog at `path`. On failure returns nullopt and puts a
    // short description of the fault in `error` (for a missing file the
    // description starts with "No such file").
    static std::optional<MoCatalog> load(const std::filesystem::path& path, std::string& error);
    // Parses the bytes of a .mo file.
    static std::optional<MoCatalog> parse(std::string_view bytes, std::string& error);

    // The translation of `message_id`, or nullptr when the catalog has none
    // (or only an empty one).
    const std::string* find(std::string_view message_id) const;
    std::size_t size() const { return entries_.size(); }
    // Every message id with a translation (for checks of the catalogs).
    template <typename F>
    void for_each(F&& f) const {
        for (const auto& [id, text] : entries_) f(id, text);
    }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> entries_;
};

}  // namespace lang
