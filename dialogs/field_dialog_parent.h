// What the single-field dialogs (SaveProgramDialog, SearchTextDialog) use
// of the window they are opened on. The dialog keeps no reference to that
// window: at every use it asks the toolkit for its parent and, when the
// parent is a FieldDialogParent, for the parent's members.
//
// The main window offers every member. The text viewer offers only
// `speak`, `_speak_nonblocking_with_done`, the two queues, the interrupt
// event and the pronunciation map, so a find dialog opened on it takes no
// Braille chords, does not toggle the keyboard type or the key echo, and
// speaks every typed character itself.
//
// A member that a parent lacks stays empty (null); the dialogs test for it
// where it is optional and say what its absence does. The pointers point
// into the parent, which outlives its modal dialogs. GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "core/messages.h"
#include "core/shared_value.h"
#include "core/sync.h"
#include "lang/language_files.h"

namespace vontra {

class BrailleInputHandler;

struct FieldDialogParentMembers {
    // ---- Every parent has these ----
    // Cue sounds and clicks.
    std::shared_ptr<SoundQueue> sound_queue;
    // The spoken form of single characters.
    const PronunciationMap* pronunciation_map = nullptr;

    // ---- Optional ----
    // Cuts what is sounding and speaks a text; without it the dialog speaks
    // no prompt.
    std::function<void(const std::string&)> speak;
    // Speaks a text and runs the follow-up on the GUI thread once it has
    // been spoken.
    std::function<void(const std::string&, std::function<void()>)> _speak_nonblocking_with_done;
    // Where the prompt, the spoken errors and the overwrite question go;
    // without it the boxes are silent.
    std::shared_ptr<TtsQueue> tts_queue;
    EventPtr tts_interrupt_event;
    // The word typed so far for the echo of words; emptied when a dialog
    // opens.
    std::string* word_buffer = nullptr;
    // Whether keys are Braille keys now; without it none is.
    std::function<bool()> _is_braille_currently_active;
    // The parent's chord state, which the dialogs share with it; needed
    // only while _is_braille_currently_active() is true.
    BrailleInputHandler* braille_handler = nullptr;
    std::set<int>* active_braille_keys = nullptr;
    std::set<int>* braille_chord_keys = nullptr;
    bool* braille_chord_processed = nullptr;
    // "voice", "sound" or "slova"; read as "voice" when absent.
    const Shared<std::string>* key_echo_mode = nullptr;
    // The echo sound of a character's class; absent: a click instead.
    std::function<void(char32_t)> _play_char_type_sound;
    // The echo of a typed character; absent: the character is spoken.
    std::function<void(char32_t)> _process_char_echo;
    // Ctrl+B and Ctrl+E.
    std::function<void()> toggle_braille_keyboard;
    std::function<void()> toggle_key_echo;
};

class FieldDialogParent {
public:
    virtual ~FieldDialogParent() = default;
    // The members as they are now. GUI thread.
    virtual FieldDialogParentMembers field_dialog_members() = 0;
};

}  // namespace vontra
