#include "input/typing_modes.h"

#include "lang/lang.h"
#include "speech/speech_calls.h"

namespace vontra {

TypingModes::TypingModes(Dependencies deps) : deps_(std::move(deps)) {}

void TypingModes::on_set_echo_mode(const std::string& mode) {
    deps_.state->key_echo_mode = mode;
    const char* name = mode == "voice" ? N_("Characters") : mode == "slova" ? N_("Words") : N_("Sounds");
    deps_.speech->speak(_f("Echo %s", _(name)));
    deps_.update_menu_state();
}

void TypingModes::on_set_keyboard_type(const std::string& mode) {
    deps_.state->keyboard_mode = mode;
    const char* name = mode == "classic"     ? N_("Standard")
                       : mode == "braille"   ? N_("Braille")
                       : mode == "automatic" ? N_("Automatic")
                                             : N_("Unknown");
    deps_.speech->announce(_f("%s keyboard", _(name)));
    deps_.update_menu_state();
}

}  // namespace vontra
