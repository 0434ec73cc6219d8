/*
 * Turns each cue into fixed messages on the sound queue: tone cues take their parameters from
 * `cue` and go through put_tone, clicks go through put_click, and the field edge beep is put
 * directly.
 */
#include "speech/cue_sounds.h"

namespace vontra {

namespace cue {
// The fields are the frequencies, the length in milliseconds and the wave shape: here one
// frequency of 290 for 100 ms with shape 5.
msg::SoundParams invalid_key() { return {{290}, 100, 5}; }
msg::SoundParams cannot_delete() { return {{300}, 100, 3}; }
msg::SoundParams new_line() { return {{123, 155, 185}, 150, 2}; }
msg::SoundParams list_boundary() { return {{800}, 100, 1}; }
msg::SoundParams selection_cleared() { return {{200}, 50, 5}; }
}  // namespace cue

namespace {
void put_tone(SoundQueue& q, msg::SoundParams params) { q.put(msg::SOUND{std::move(params), nullptr}); }
// The second field is the pitch that ProgramOutput sends with its clicks; a cue leaves it unset.
void put_click(SoundQueue& q, int number) { q.put(msg::CLICK{number, std::nullopt, nullptr}); }
}  // namespace

void _play_invalid_key_sound(SoundQueue& sound_queue) { put_tone(sound_queue, cue::invalid_key()); }

void cantDeleteSound(SoundQueue& sound_queue) {
    for (int i = 0; i < 3; ++i) put_tone(sound_queue, cue::cannot_delete());
}

void newLineSound(SoundQueue& sound_queue) { put_tone(sound_queue, cue::new_line()); }

void textLeftRightEdgeSound(SoundQueue& sound_queue) {
    put_click(sound_queue, 2);
    put_click(sound_queue, 2);
}

void textUpDownEdgeSound(SoundQueue& sound_queue) { put_click(sound_queue, 1); }

void play_list_boundary_sound(SoundQueue& sound_queue) { put_tone(sound_queue, cue::list_boundary()); }

void play_selection_cleared_sound(SoundQueue& sound_queue) { put_tone(sound_queue, cue::selection_cleared()); }

void play_key_click(SoundQueue& sound_queue) { put_click(sound_queue, 2); }

void play_field_edge_beep(SoundQueue& sound_queue) { sound_queue.put(msg::BEEP{nullptr}); }

}  // namespace vontra
