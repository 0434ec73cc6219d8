/*
 * Cuts the leading bracketed tag from a JSON exception's text; without a closing "] " the text
 * stays whole.
 */
#include "lang/json_error.h"

namespace vontra {

std::string json_error_text(const nlohmann::json::exception& e) {
    std::string text = e.what();
    if (!text.empty() && text.front() == '[') {
        const auto end = text.find("] ");
        if (end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

}  // namespace vontra
