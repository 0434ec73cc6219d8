// Program output: one piece of console output shown and spoken at the pace
// of speech, with the in-band sound sequences of program text ("!%", one
// command letter and a parameter: clicks, pitch changes, tones and chords,
// silences). The sequences are never shown; when the text is spoken they run
// in their place between the spoken pieces.
//
// The main window owns one ProgramOutput and forwards `_display_output` to
// it. The component is window-free: the console writes, the completion
// callbacks and the interpreter's attributes come in as functions, so that
// it runs in tests with plain queues and fake workers.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/inband_sequences.h"
#include "core/messages.h"
#include "core/sync.h"
#include "platform/clock.h"

namespace vontra {

// A short run of punctuation (1 to `max_len` characters of ; , … . ! : ?
// once white space at the ends and blanks inside are removed): spoken as a
// short rest instead of words.
bool is_short_punct_seq(std::string_view raw_text, int max_len = 3);
// "&", "<" and ">" as markup entities.
std::string _escape_xml(std::string_view s);
// `text` without the runs of white space and , ; : . ? ! … at its ends.
std::string_view trim_speech_edges(std::string_view text);
// The parts of `text` between the runs of commas and white space around
// one or more semicolons (the places of a spoken pause); empty parts are
// left out.
std::vector<std::string_view> split_at_semicolon_pauses(std::string_view text);

// The keyword arguments of _display_output.
struct DisplayOutputOptions {
    bool add_newline = true;
    int pitch = kNeutralPitchPeriod;
    // Speak at once (cutting what sounds) and return without waiting.
    bool nonblocking = false;
    // Runs on the GUI thread when the output is done (or has started, for
    // nonblocking output).
    std::function<void()> completion_callback;
    std::optional<int> cursor_row;
    std::optional<int> cursor_col;
    // A message of the system (an error, a notice, "Ready"): it begins on a
    // line of its own when program output left the console's line open.
    bool own_line = false;
};

class ProgramOutput {
public:
    // The pitch period that P accepts at most: as PITCH does. A period
    // from program text beyond it is clamped (the voice and the clicks stop
    // changing long before).
    static constexpr int kMaxPitch = 255;
    // The highest click number.
    static constexpr int kMaxClick = 19;
    // Longest tone or silence a sequence asks for (the sound worker plays
    // no longer either); the waits are bounded by it too.
    static constexpr double kMaxSoundMs = 60'000.0;
    static constexpr double kDefaultToneMs = 1300.0;
    static constexpr double kShortRestMs = 250.0;

    struct Dependencies {
        std::shared_ptr<TtsQueue> tts_queue;
        std::shared_ptr<SoundQueue> sound_queue;
        // Prints pending LPRINT output; called on the caller's thread first.
        std::function<void()> flush_lprint_buffer;
        // Console writes; they post to the GUI thread and return at once.
        std::function<void(const std::string& text)> simple_append;
        // The console write of a message (own_line): simple_append on a line
        // of its own. Empty: simple_append.
        std::function<void(const std::string& text)> append_message;
        std::function<void(const std::string& text, int row, int col)> insert_text_at_position;
        // Runs a completion callback on the GUI thread later.
        std::function<void(std::function<void()>)> post_to_gui;
        // The interpreter's output_mode (empty: 0) and its pitch_period writer
        // (empty: no interpreter).
        std::function<int()> output_mode;
        std::function<void(int)> set_pitch_period;
        // Speech markup for `body` (already escaped markup) at a pitch
        // period: the speech worker's own pitch envelope.
        std::function<std::string(int pitch_period, std::string_view body)> pitch_markup;
        // Set when the window closes: a wait for speech that nobody will
        // speak any more ends then.
        EventPtr stop_event;
        std::shared_ptr<Clock> clock;  // the bounded waits; empty: the system clock
    };

    explicit ProgramOutput(Dependencies deps);

    // Shows `text` and speaks it; returns when it has been spoken or cut
    // (at once when nonblocking, blank or not spoken).
    void _display_output(const std::string& text, const DisplayOutputOptions& options = {});
    // Speaks one piece without sequences at `pitch`; returns when it has
    // been spoken or cut, or after the short rest.
    void _speak_one_segment(std::string_view text_seg, int pitch);
    // Runs one command; returns the running pitch after it.
    int _execute_scs_command(char cmd, std::string_view param, int pitch);

    // The window closes: waits for speech or a sound under way end within
    // a slice of 50 ms, and output from now on is shown but neither spoken
    // nor waited for. Any thread.
    void close();

private:
    // Queues a sound and waits for it at most `timeout_ms`.
    void play_and_wait(msg::SoundParams params, double timeout_ms);
    void queue_and_wait(SoundMessage message, const EventPtr& event, double timeout_ms);
    void wait_for_speech(const EventPtr& event);
    void post_completion(const std::function<void()>& callback);

    bool closed() const { return closed_->is_set(); }

    Dependencies deps_;
    EventPtr closed_ = make_event();
};

}  // namespace vontra
