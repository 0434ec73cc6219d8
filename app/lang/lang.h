// The translation unit: every user-visible text is an English message id
// passed through `_`, then its placeholders are filled by format_message.
#pragma once

#include <string>
#include <string_view>

#include "app/lang/format.h"

// Translates a message id into the current language. Returns the id itself
// while no catalog is loaded or when the catalog lacks the id; never fails.
std::string _(std::string_view message_id);

namespace lang {

// Makes `code` the current language. Until catalogs are loadable every id
// translates to itself.
void set_language(const std::string& code);
// The current language code ("cs" from the start).
std::string get_language();

}  // namespace lang

// Translates `message_id`, then fills its placeholders.
template <typename... Args>
std::string _f(std::string_view message_id, Args&&... args) {
    return lang::format_message(_(message_id), {lang::FmtArg(std::forward<Args>(args))...});
}
