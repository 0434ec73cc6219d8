/*
 * Keeps the current language code under a mutex, so threads may set and read it concurrently; `_`
 * does not consult it.
 */
#include "app/lang/lang.h"

#include <mutex>

namespace lang {
namespace {
std::mutex g_lang_mutex;
std::string g_current_language = "cs";
}  // namespace

void set_language(const std::string& code) {
    std::lock_guard<std::mutex> lock(g_lang_mutex);
    g_current_language = code;
}

std::string get_language() {
    std::lock_guard<std::mutex> lock(g_lang_mutex);
    return g_current_language;
}

}  // namespace lang

std::string _(std::string_view message_id) { return std::string(message_id); }
