#include "lang/lang.h"

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <system_error>

#include "lang/mo_catalog.h"
#include "lang/paths.h"

namespace lang {
namespace {

std::mutex g_lang_mutex;  // guards the three below
std::string g_current_language = "cs";
std::filesystem::path g_locale_dir;
ToolkitLanguageHook g_toolkit_hook;

// The translator of the current language; null means pass-through. Set on
// the main thread at start-up, read by `_` from every thread.
std::atomic<std::shared_ptr<const MoCatalog>> g_translator;

// The catalog of `code`, or null for a pass-through translator.
std::shared_ptr<const MoCatalog> load_translator(const std::string& code, const std::filesystem::path& locale_dir) {
    if (!is_language_code(code) || locale_dir.empty()) return nullptr;
    const auto path = locale_dir / code / "LC_MESSAGES" / "vontra.mo";
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return nullptr;  // no catalog: silently the ids
    std::string error;
    auto catalog = MoCatalog::load(path, error);
    if (catalog) return std::make_shared<const MoCatalog>(std::move(*catalog));
    // This line is deliberately not translated: there is no translator.
    if (code != "en") {
        std::cout << "VAROVÁNÍ: Nepodařilo se načíst překlad pro jazyk '" << code << "': " << error << std::endl;
    }
    return nullptr;
}

}  // namespace

void init_language_unit() {
    {
        std::lock_guard<std::mutex> lock(g_lang_mutex);
        g_locale_dir = vontra::get_app_path("locales");
    }
    set_language("cs");
}

void set_language(const std::string& code) {
    std::filesystem::path locale_dir;
    ToolkitLanguageHook hook;
    {
        std::lock_guard<std::mutex> lock(g_lang_mutex);
        g_current_language = code;
        locale_dir = g_locale_dir;
        hook = g_toolkit_hook;
    }
    g_translator.store(load_translator(code, locale_dir));
    if (hook) hook(code, locale_dir);
}

std::string get_language() {
    std::lock_guard<std::mutex> lock(g_lang_mutex);
    return g_current_language;
}

std::string texts_language() {
    const std::string code = get_language();
    return g_translator.load() ? code : std::string("en");
}

std::filesystem::path LOCALE_DIR() {
    std::lock_guard<std::mutex> lock(g_lang_mutex);
    return g_locale_dir;
}

bool is_language_code(std::string_view code) {
    return code.size() == 2 && code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z';
}

void set_toolkit_language_hook(ToolkitLanguageHook hook) {
    std::lock_guard<std::mutex> lock(g_lang_mutex);
    g_toolkit_hook = std::move(hook);
}

}  // namespace lang

std::string _(std::string_view message_id) {
    const auto translator = lang::g_translator.load();
    if (translator) {
        if (const std::string* text = translator->find(message_id)) return *text;
    }
    return std::string(message_id);
}
