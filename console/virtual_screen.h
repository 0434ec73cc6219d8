// The virtual screen (review mode): a still copy of the console (the
// model, console/virtual_screen_model.h) over which the user moves a spoken
// review cursor while the program and its INPUT wait. The window owns one
// VirtualScreen and forwards the operations of the same names to it;
// whether it is open is `virtual_screen_active` of the shared interactive
// state, which the runs, the modes and the keys read.
//
// The key handlers of the input line and of the window hand every key to
// _handle_virtual_screen_key while the screen is open. GUI thread; the one
// other thread is the waiter that speaks the cursor's row after the
// announcement of an entry, and it only posts to the GUI thread.
#pragma once

#include <memory>

#include "console/interactive_state.h"
#include "console/virtual_screen_model.h"
#include "core/gui_post.h"
#include "core/messages.h"
#include "core/sync.h"
#include "lang/language_files.h"

class wxTextCtrl;
class wxTimer;

namespace vontra {

class SpeechCalls;

class VirtualScreen : public VirtualScreenModel {
public:
    struct Dependencies {
        // virtual_screen_active; the INPUT (inline_input_active,
        // input_in_progress, line_edit_mode) and the run
        // (interpreter_is_running) that an entry holds.
        std::shared_ptr<InteractiveState> state;
        // Cleared while the screen holds a run.
        EventPtr pause_event;
        std::shared_ptr<SoundQueue> sound_queue;
        std::shared_ptr<TtsQueue> tts_queue;
        EventPtr tts_interrupt_event;
        // speak, and the announcement with its follow-up.
        SpeechCalls* speech = nullptr;
        // The spoken texts of single characters (the window's map).
        const PronunciationMap* pronunciation_map = nullptr;
        PostToGui post_to_gui;
    };

    explicit VirtualScreen(Dependencies deps);
    ~VirtualScreen();
    VirtualScreen(const VirtualScreen&) = delete;
    VirtualScreen& operator=(const VirtualScreen&) = delete;

    // The console that is copied, and the input line that gets the focus
    // back, once the window has built them.
    void attach(wxTextCtrl* output_text, wxTextCtrl* input_field);

    // Opens the review: holds a waiting INPUT and a running program, copies
    // the console, puts the cursor after the last written text, plays the
    // entry chord and says "Virtual screen", then the cursor's row. Nothing
    // when it is open.
    void _enter_virtual_screen();
    // Closes it: the chord and "End of virtual screen", the run and the
    // INPUT released, the focus to the input line. Nothing when it is closed.
    void _exit_virtual_screen();
    // Rebuilds the copy from the console; the cursor stays.
    void sync_virtual_screen_from_output();

    void _speak_current_line();
    void _speak_current_word();
    void _speak_current_char();
    // "line L, column C"; also "List program" while the screen is open.
    void _report_cursor_position();
    void _move_virtual_cursor_char(int delta);
    void _move_virtual_cursor_line(int delta);
    void _move_virtual_cursor_word(int delta);

    // The keys of the open screen: every key is taken (the caller consumes
    // it) and acts by the screen's key table; an unknown key gives the
    // invalid-key sound.
    void _handle_virtual_screen_key(int key_code, bool ctrl_down);

    bool program_was_paused = false;
    bool input_was_paused_for_vs = false;
    // An entry from the window's keyboard (a lone Up or Down) is pending,
    // and the earliest time it may happen, in seconds of the keyboard's
    // clock; entering and leaving clear it.
    bool vs_pending = false;
    double vs_pending_deadline = 0.0;

private:
    // Makes a cue heard: speech through speak, the edge as click 16.
    void sound_out(const ReviewCue& cue);
    const PronunciationMap& pronunciations() const;

    Dependencies deps_;
    wxTextCtrl* output_text_ = nullptr;
    wxTextCtrl* input_field_ = nullptr;
    // The Ctrl key's INTERRUPT, 10 ms after the cut.
    std::unique_ptr<wxTimer> interrupt_timer_;
};

}  // namespace vontra
