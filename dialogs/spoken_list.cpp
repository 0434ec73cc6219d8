/*
 * Drives a wxListCtrl by speech: the handlers bound in the constructor turn key presses and
 * selection events into messages on the speech and sound queues. A key press goes first to the
 * dialog's own hook, then through the boundary, Ctrl and Escape cases; what is left is passed on
 * to the list, whose selection event comes back through on_select and is spoken there. select_row
 * takes the same path and uses the event counter to avoid speaking a row twice. Delayed messages
 * capture the queue and not the object.
 */
#include "dialogs/spoken_list.h"

#include <utility>

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "speech/cue_sounds.h"

namespace vontra {

// EndModal is valid only while the modal loop runs. A modeless dialog is hidden and not destroyed,
// so its return code can still be read afterwards.
void end_dialog(wxDialog& dialog, int code) {
    if (dialog.IsModal()) {
        dialog.EndModal(code);
    } else {
        dialog.SetReturnCode(code);
        dialog.Hide();
    }
}

SpokenList::SpokenList(wxDialog& dialog, wxListCtrl& list, Channels channels, Hooks hooks)
    : dialog_(dialog), list_(list), channels_(std::move(channels)), hooks_(std::move(hooks)) {
    list_.Bind(wxEVT_KEY_DOWN, &SpokenList::on_key_down, this);
    list_.Bind(wxEVT_LIST_ITEM_SELECTED, &SpokenList::on_select, this);
}

SpokenList::SpokenList(wxDialog& dialog, wxListCtrl& list, Channels channels)
    : SpokenList(dialog, list, std::move(channels), Hooks{}) {}

// The bindings hold a plain pointer to this object, so they must go before it does; the list
// control must still exist at that moment.
SpokenList::~SpokenList() {
    list_.Unbind(wxEVT_KEY_DOWN, &SpokenList::on_key_down, this);
    list_.Unbind(wxEVT_LIST_ITEM_SELECTED, &SpokenList::on_select, this);
}

long SpokenList::selected_row() const { return list_.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

std::string SpokenList::row_text(long row) const {
    if (row < 0 || row >= list_.GetItemCount()) return {};
    if (hooks_.row_text) return hooks_.row_text(row);
    return list_.GetItemText(row).utf8_string();
}

void SpokenList::select_row(long row) {
    if (row < 0 || row >= list_.GetItemCount()) return;
    // If the counter goes from 4 to 5 during SetItemState, on_select has already handled the row;
    // if it stays at 4, the row is spoken below, unless it was selected before.
    const unsigned long events_before = selection_events_;
    const bool was_selected = list_.GetItemState(row, wxLIST_STATE_SELECTED) != 0;
    const int both = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    list_.SetItemState(row, both, both);
    list_.EnsureVisible(row);
    // The row is spoken by its selection event; a toolkit that sends none
    // for a selection made from code leaves it to us.
    if (selection_events_ == events_before && !was_selected && !suppress_speech) speak(row_text(row));
}

void SpokenList::speak(const std::string& text) const {
    if (channels_.tts_queue) channels_.tts_queue->put(msg::SPEAK_PURGE{text, {}});
}

void SpokenList::play_boundary_sound() const {
    if (channels_.sound_queue) play_list_boundary_sound(*channels_.sound_queue);
}

void SpokenList::speak_current_selection() {
    const long row = selected_row();
    if (row < 0 || !channels_.tts_queue) return;
    later_.call_later(RESPEAK_DELAY, [queue = channels_.tts_queue, text = row_text(row)] {
        queue->put(msg::SPEAK_PURGE{text, {}});
    });
}

void SpokenList::end_dialog(int code) { vontra::end_dialog(dialog_, code); }

void SpokenList::on_key_down(wxKeyEvent& event) {
    if (hooks_.own_key && hooks_.own_key(event)) return;
    const int key = event.GetKeyCode();
    const long row = selected_row();
    const long rows = list_.GetItemCount();
    // With no rows, row is -1 and rows - 1 is -1 as well, so Down counts as a boundary while Up
    // does not.
    if ((key == WXK_UP && row == 0) || (key == WXK_DOWN && row == rows - 1)) {
        play_boundary_sound();
        speak_current_selection();
        return;
    }
    if (key == WXK_CONTROL) {
        if (hooks_.on_ctrl) {
            hooks_.on_ctrl();
        } else if (channels_.tts_interrupt_event) {
            channels_.tts_interrupt_event->set();
            if (channels_.tts_queue)
                later_.call_later(INTERRUPT_DELAY, [queue = channels_.tts_queue] { queue->put(msg::INTERRUPT{}); });
        }
        event.Skip();
        return;
    }
    if (key == WXK_ESCAPE) {
        // The comma expression ends the dialog and then yields true, so without a hook Escape is
        // consumed.
        const bool consumed = hooks_.on_escape ? hooks_.on_escape() : (end_dialog(wxID_CANCEL), true);
        if (!consumed) event.Skip();
        return;
    }
    if (hooks_.on_other_key) {
        hooks_.on_other_key();
    } else if (channels_.tts_interrupt_event) {
        channels_.tts_interrupt_event->set();
    }
    event.Skip();
}

void SpokenList::on_select(wxListEvent& event) {
    // Counted even when speech is suppressed, since select_row asks whether an event came and not
    // whether it was spoken.
    ++selection_events_;
    if (!suppress_speech) {
        const long row = selected_row();
        if (row >= 0) speak(row_text(row));
    }
    if (hooks_.selection_event_goes_on) event.Skip();
}

}  // namespace vontra
