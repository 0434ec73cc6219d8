// The start-up voice choice of the main window, on the GUI thread with a
// voice object of its own, made as the speech worker will make its own, so
// that "the voice it starts with" is the one the worker will use.
#include "app/my_frame.h"
#include "lang/lang.h"
#include "speech/voice_choice.h"

namespace vontra {

std::optional<std::string> MyFrame::_pick_matching_voice_name(const std::string& lang_code) {
    // The texts of a language without a catalog are English, and so must
    // be the voice that reads them.
    const std::string language = lang_code == lang::get_language() ? lang::texts_language() : lang_code;
    return pick_matching_voice_name(language, [] {
        // Only the voices are listed: no sound device is needed.
        return make_speech_engine({.default_language = lang::texts_language(), .audio_device = nullptr});
    });
}

}  // namespace vontra
