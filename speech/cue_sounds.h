// The cue sounds: fixed messages on `sound_queue`, queued without a
// completion event; each call returns at once. The main window wraps them
// under its own names; dialogs that hold only the queue call them too.
#pragma once

#include "core/messages.h"

namespace vontra {

// A key or command is refused: the one "invalid key" tone.
void _play_invalid_key_sound(SoundQueue& sound_queue);
// Nothing to delete: three 100 ms tones, three separate items.
void cantDeleteSound(SoundQueue& sound_queue);
// The caret moved onto another line: a three-tone chord.
void newLineSound(SoundQueue& sound_queue);
// The caret is at the start or end of a line or of the text: two clicks.
void textLeftRightEdgeSound(SoundQueue& sound_queue);
// The caret is on the first or last line.
void textUpDownEdgeSound(SoundQueue& sound_queue);
// Up on the first or Down on the last row of a list.
void play_list_boundary_sound(SoundQueue& sound_queue);
// A selection was cleared.
void play_selection_cleared_sound(SoundQueue& sound_queue);
// The key click (interface click 2), which cuts speech.
void play_key_click(SoundQueue& sound_queue);
// The caret is at the edge of a one-line field.
void play_field_edge_beep(SoundQueue& sound_queue);

// The tone parameters of the cues above, for producers that need an event.
namespace cue {
msg::SoundParams invalid_key();
msg::SoundParams cannot_delete();
msg::SoundParams new_line();
msg::SoundParams list_boundary();
msg::SoundParams selection_cleared();
}  // namespace cue

}  // namespace vontra
