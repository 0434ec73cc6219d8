// The translation unit: every user-visible text is an English message id
// passed through `_`, then its placeholders are filled by format_message.
// The catalogs are GNU gettext .mo files of the domain "vontra" under
// LOCALE_DIR, read by our own reader (no libintl state is involved).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "lang/format.h"

// Translates a message id into the current language. Returns the id itself
// while no catalog is loaded or when the catalog lacks the id; never fails.
// Safe from every thread.
std::string _(std::string_view message_id);

// Marks a message id that is translated later through a variable, so that
// the catalog check finds it: `N_("Ready")` is just "Ready".
constexpr const char* N_(const char* message_id) { return message_id; }

namespace lang {

// Sets LOCALE_DIR to the folder `locales` of the program's folder and
// selects Czech. The program calls it first, before anything is translated.
// Without it (tests of other units, tools) every id translates to itself.
void init_language_unit();

// Makes `code` the current language: loads its catalog (a missing one is
// silently a pass-through; one that cannot be read writes a warning line to
// standard output, except for "en") and hands the code to the toolkit hook.
// A code that is not two lower-case letters never reaches a file path: it
// counts as a language without a catalog.
void set_language(const std::string& code);
// The current language code ("cs" from the start).
std::string get_language();
// The language the texts are in now: the current language when its catalog
// is loaded, else English, the language of the message ids (a language
// without a catalog shows them). The voice follows it.
std::string texts_language();

// The folder of the message catalogs (`locales` beside the program).
std::filesystem::path LOCALE_DIR();

// True for a code that may name language files: two lower-case ASCII letters.
bool is_language_code(std::string_view code);

// Called by set_language with the code and LOCALE_DIR, so that the GUI can
// set the toolkit's own language for its built-in texts. The language unit
// knows nothing of the toolkit; the GUI installs the hook at start-up.
using ToolkitLanguageHook = std::function<void(const std::string& code, const std::filesystem::path& locale_dir)>;
void set_toolkit_language_hook(ToolkitLanguageHook hook);

}  // namespace lang

// Translates `message_id`, then fills its placeholders.
template <typename... Args>
std::string _f(std::string_view message_id, Args&&... args) {
    return lang::format_message(_(message_id), {lang::FmtArg(std::forward<Args>(args))...});
}
