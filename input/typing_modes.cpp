/*
 * Decides from two shared mode strings whether keys count as Braille chords and what is spoken or
 * sounded for a typed character. The setters and cycles store a new mode, speak its name and then
 * call for the menu to follow. A typed character passes through its own echo, then the word buffer
 * and, if it is a space, the spoken word. Both cycles share one debounce stamp, so a step of one
 * also holds back the other.
 */
#include "input/typing_modes.h"

#include <wx/dialog.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <unicode/uchar.h>

#include "core/codepoints.h"
#include "lang/lang.h"
#include "speech/speech_calls.h"

namespace vontra {
namespace {

// N_ marks the names for translation; the callers translate them with _ when they speak. A mode
// that matches neither test gets the last name.
const char* keyboard_type_name(const std::string& mode) {
    if (mode == "classic") return N_("Standard");
    if (mode == "braille") return N_("Braille");
    return N_("Automatic");
}

const char* echo_name(const std::string& mode) {
    if (mode == "voice") return N_("Characters");
    if (mode == "slova") return N_("Words");
    return N_("Sounds");
}

}  // namespace

TypingModes::TypingModes(Dependencies deps) : deps_(std::move(deps)) {
    // accept_toggle uses the clock without a null check, so an empty one must be replaced here.
    if (!deps_.clock) deps_.clock = Clock::system();
}

void TypingModes::attach_controls(wxWindow* input_field, wxWindow* editor) {
    input_field_ = input_field;
    editor_ = editor;
}

bool TypingModes::_is_braille_currently_active() const {
    const std::string mode = deps_.state->keyboard_mode;
    if (mode != "automatic") return mode == "braille";
    // When no window of the program has the focus, this block is skipped and the INPUT flag alone
    // decides.
    if (wxWindow* focus = wxWindow::FindFocus()) {
        if (focus == input_field_ || focus == editor_) return false;
        // dynamic_cast, not wxDynamicCast: that macro casts down to wxDialog
        // before it checks, which is undefined for the main frame.
        if (dynamic_cast<wxDialog*>(wxGetTopLevelParent(focus))) return false;
    }
    return !deps_.interactive->inline_input_active;
}

bool TypingModes::braille_active_without_focus() const {
    const std::string mode = deps_.state->keyboard_mode;
    if (mode != "automatic") return mode == "braille";
    return !deps_.interactive->inline_input_active;
}

void TypingModes::on_set_keyboard_type(const std::string& mode) {
    // Choosing the type already in force also skips the menu update.
    if (deps_.state->keyboard_mode.load() == mode) return;
    deps_.state->keyboard_mode = mode;
    deps_.speech->announce(_f("%s keyboard", _(keyboard_type_name(mode))));
    if (deps_.update_menu_state) deps_.update_menu_state();
}

void TypingModes::on_set_echo_mode(const std::string& mode) {
    if (deps_.state->key_echo_mode.load() == mode) return;
    deps_.state->key_echo_mode = mode;
    deps_.speech->speak(_f("Echo %s", _(echo_name(mode))));
    if (deps_.update_menu_state) deps_.update_menu_state();
}

// With the period at 1.0, presses at 0.0, 0.6 and 1.1 s are accepted, refused and accepted: the
// refused one left the stamp at 0.0. A press exactly one period later passes.
bool TypingModes::accept_toggle() {
    const Clock::time_point now = deps_.clock->now();
    const auto period = std::chrono::duration<double>(debounce_period);
    if (last_toggle_time && now - *last_toggle_time < period) return false;
    last_toggle_time = now;
    return true;
}

void TypingModes::toggle_braille_keyboard() {
    if (!accept_toggle()) return;
    const std::string mode = deps_.state->keyboard_mode;
    // A type outside the cycle counts as "classic".
    on_set_keyboard_type(mode == "braille" ? "automatic" : mode == "automatic" ? "classic" : "braille");
}

// The new echo is already stored when this returns; the callers have only to speak it and update
// the menu. A mode outside the cycle leads to "voice".
std::optional<std::string> TypingModes::next_key_echo() {
    if (!accept_toggle()) return std::nullopt;
    const std::string mode = deps_.state->key_echo_mode;
    const std::string next = mode == "voice" ? "sound" : mode == "sound" ? "slova" : "voice";
    deps_.state->key_echo_mode = next;
    return next;
}

void TypingModes::toggle_key_echo() {
    const auto next = next_key_echo();
    if (!next) return;
    deps_.speech->announce(_f("Echo %s", _(echo_name(*next))));
    if (deps_.update_menu_state) deps_.update_menu_state();
}

void TypingModes::toggle_key_echo_at_once(std::atomic<bool>* first_key_after_mode_change) {
    const auto next = next_key_echo();
    if (!next) return;
    if (*next == "slova" && first_key_after_mode_change) *first_key_after_mode_change = true;
    deps_.speech->speak(_f("Echo %s", _(echo_name(*next))));
    if (deps_.update_menu_state) deps_.update_menu_state();
}

// The order matters: a space leaves the buffer as it is, so the word is still there to be spoken.
// In "slova", typing "don't" and a space speaks just "t", because the apostrophe empties the
// buffer.
void TypingModes::_process_char_echo(char32_t ch) {
    _speak_character(ch);
    _update_word_buffer(ch);
    if (ch == U' ') _trigger_word_speak();
}

std::string TypingModes::spoken_form(char32_t ch) const {
    std::string text = utf8_of(ch);
    if (deps_.pronunciation_map) {
        // The map is keyed by the character's UTF-8 text; a character without an entry is spoken
        // as itself.
        const auto found = deps_.pronunciation_map->find(text);
        if (found != deps_.pronunciation_map->end()) return found->second;
    }
    return text;
}

void TypingModes::_speak_character(char32_t ch) {
    if (deps_.state->key_echo_mode.load() == "voice") {
        const std::string text = spoken_form(ch);
        if (deps_.interactive->interpreter_is_running) {
            deps_.tts_queue->put(msg::SPEAK_CHAR_ECHO{text});
        } else {
            deps_.speech->speak(text);
        }
        return;
    }
    _play_char_type_sound(ch);
}

void TypingModes::_play_char_type_sound(char32_t ch) {
    const auto cp = static_cast<UChar32>(ch);
    // The tests follow Unicode, not ASCII, so an accented small letter counts as lower case. A
    // letter of a script without case falls through to "esign".
    const char* name = u_islower(cp) ? "eletter" : u_isupper(cp) ? "ecapital" : u_isdigit(cp) ? "enumber" : "esign";
    deps_.sound_queue->put(msg::PLAY_ECHO{name, nullptr});
}

void TypingModes::_update_word_buffer(char32_t ch) {
    if (deps_.state->key_echo_mode.load() != "slova") return;
    if (is_alphanumeric(ch)) {
        append_utf8(word_buffer, ch);
    } else if (!is_space(ch)) {
        word_buffer.clear();
    }
}

void TypingModes::_trigger_word_speak() {
    if (deps_.state->key_echo_mode.load() == "slova" && !word_buffer.empty()) {
        // The pitch is asked for when the word is complete, so the word follows the pitch in force
        // at that moment.
        const int pitch = deps_.pitch_period ? deps_.pitch_period() : kNeutralPitchPeriod;
        deps_.tts_queue->put(msg::SPEAK_BLOCKING{word_buffer, pitch, nullptr});
    }
    // Emptied outside "slova" too: letters collected before a change of echo could otherwise head
    // a later word.
    word_buffer.clear();
}

}  // namespace vontra
