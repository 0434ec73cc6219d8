// The spoken conduct of a single-selection list, shared by every list
// dialog of the program. A dialog attaches one SpokenList to its report
// list control; the conduct then
//
// - speaks each selected row at once (SPEAK_PURGE), whoever selected it;
// - plays the list-boundary tone on Up at the first row and on Down at the
//   last (in an empty list Down too) and speaks the row again 150 ms later;
//   the key is consumed, so the selection stays;
// - cuts speech on Ctrl pressed alone (tts_interrupt_event at once, an
//   INTERRUPT 10 ms later) and lets the key go on;
// - ends the dialog with wxID_CANCEL on Escape (the key is consumed);
// - cuts speech on every other key and lets it go on to the list, which
//   moves its selection (spoken as above) or activates the row.
//
// Modifiers are not consulted. Activation (Enter, double click) and the
// dialog's own keys belong to the dialog. Where a dialog departs from this
// conduct it says so through the hooks:
//
//     SpokenList::Hooks hooks;
//     hooks.row_text = [this](long row) { return _get_item_text(row); };
//     hooks.on_ctrl = [queue] { queue->put(msg::INTERRUPT{}); };
//     hooks.on_escape = [this] { go_back_or_close(); return false; };  // false: the key goes on
//     hooks.on_other_key = [] {};                                     // no cut
//     conduct_ = std::make_unique<SpokenList>(*this, *item_list, channels, hooks);
//     ...
//     conduct_->suppress_speech = true;   // a selection made now says nothing
//     conduct_->select_row(0);
//     conduct_->suppress_speech = false;
//
// A row selected from code (select_row) is spoken through the list's
// selection event, as with the keys; where the toolkit sends no event for
// a selection made from code, the conduct speaks that row itself, once.
//
// The delayed calls (the re-speak, the INTERRUPT) belong to the conduct and
// hold only the queue and the text: they run while the dialog lives (also
// after it has closed) and are dropped with it. GUI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/messages.h"
#include "core/sync.h"
#include "console/delayed_calls.h"

class wxDialog;
class wxKeyEvent;
class wxListCtrl;
class wxListEvent;

namespace vontra {

class SpokenList {
public:
    static constexpr std::chrono::milliseconds RESPEAK_DELAY{150};
    static constexpr std::chrono::milliseconds INTERRUPT_DELAY{10};

    // Where the conduct speaks, cuts and sounds; any of them may be empty
    // (then what needs it is left out).
    struct Channels {
        std::shared_ptr<TtsQueue> tts_queue;
        EventPtr tts_interrupt_event;
        std::shared_ptr<SoundQueue> sound_queue;
    };

    // The departures of a dialog; an empty hook keeps the conduct's own step.
    struct Hooks {
        // The spoken text of a row (default: the row's text in column 0).
        std::function<std::string(long row)> row_text;
        // The dialog's own keys, tested before any other; true consumes the key.
        std::function<bool(wxKeyEvent&)> own_key;
        // Ctrl pressed alone; the key goes on afterwards in any case.
        std::function<void()> on_ctrl;
        // Escape; returns whether the key is consumed.
        std::function<bool()> on_escape;
        // Any other key, before it goes on to the list.
        std::function<void()> on_other_key;
        // Whether the list's selection event goes on once it has been spoken.
        bool selection_event_goes_on = true;
    };

    SpokenList(wxDialog& dialog, wxListCtrl& list, Channels channels, Hooks hooks);
    SpokenList(wxDialog& dialog, wxListCtrl& list, Channels channels);
    ~SpokenList();
    SpokenList(const SpokenList&) = delete;
    SpokenList& operator=(const SpokenList&) = delete;

    // True: selections say nothing (the boundary re-speak still speaks).
    bool suppress_speech = false;

    // The first selected row, -1 when none.
    long selected_row() const;
    // The spoken text of `row` (row_text, else the row's own text); empty
    // for a row that does not exist.
    std::string row_text(long row) const;
    // Makes `row` selected and focused and scrolls it into view; it is then
    // spoken as every selection is (unless suppress_speech).
    void select_row(long row);

    // Cuts what is said and says `text` (SPEAK_PURGE); also an empty text.
    void speak(const std::string& text) const;
    // The boundary cue: the list-boundary tone, then the selected row again
    // RESPEAK_DELAY later (nothing when no row is selected).
    void play_boundary_sound() const;
    void speak_current_selection();
    // Ends the dialog with `code`: EndModal when it is shown modally, else
    // the return code is set and the dialog hidden.
    void end_dialog(int code);

    // The conduct's delayed calls (its owner may arm its own there).
    DelayedCalls& delayed_calls() { return later_; }
    const Channels& channels() const { return channels_; }

private:
    void on_key_down(wxKeyEvent& event);
    void on_select(wxListEvent& event);

    wxDialog& dialog_;
    wxListCtrl& list_;
    Channels channels_;
    Hooks hooks_;
    DelayedCalls later_;
    // Counts the list's selection events, so that select_row can tell
    // whether the toolkit sent one.
    unsigned long selection_events_ = 0;
};

// Ends `dialog` with `code` as SpokenList::end_dialog does.
void end_dialog(wxDialog& dialog, int code);

}  // namespace vontra
