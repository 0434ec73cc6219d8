#include "app/app.h"
#include "app/language_loading.h"
#include "app/my_frame.h"
#include "lang/lang.h"

namespace vontra {

void MyFrame::reload_language_files() {
    // The names of characters are spoken with the texts, in their language.
    auto data = load_language_data(lang::texts_language(), sound_queue, notify_main_window_later);
    pronunciation_map = std::move(data.pronunciation_map);
    braille_handler = std::move(data.braille_handler);
    for (auto& warning : data.warnings) {
        post_to_gui([this, warning = std::move(warning)] { notify(warning); });
    }
}

}  // namespace vontra
