/*
 * Shows a program's text and then speaks it piece by piece, running the sound and pitch commands
 * embedded in it. _display_output shows the text without its sequences, then hands text segments
 * to _speak_one_segment and commands to _execute_scs_command, whose return value is the pitch for
 * the pieces that follow. Speech and sounds are messages on two queues; each blocking one carries
 * its own event, and the calling thread waits on it so that the pieces keep their order. The waits
 * run in 50 ms slices, so close() ends them early.
 */
#include "speech/program_output.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "core/codepoints.h"
#include "speech/pitch_markup.h"

namespace vontra {

namespace {

using namespace std::chrono_literals;

// The speech-markup pause between the parts of a text split at semicolons.
constexpr std::string_view kPauseMark = "<break time=\"250ms\"/>";
// How long the short rest waits for its silence at most.
constexpr double kShortRestWaitMs = 300.0;
// A wait for speech looks at the window's stop this often.
constexpr auto kSpeechWaitSlice = 50ms;

constexpr char32_t kEllipsis = 0x2026;

bool is_short_punct(char32_t c) {
    return c == ';' || c == ',' || c == kEllipsis || c == '.' || c == '!' || c == ':' || c == '?';
}
bool is_edge(char32_t c) {
    return is_space(c) || c == ',' || c == ';' || c == ':' || c == '.' || c == '?' || c == '!' || c == kEllipsis;
}
bool is_blank_text(std::string_view s) { return strip_space(s).empty(); }

// A whole number written in ASCII digits; beyond the range of long long it
// saturates (every use clamps it further).
std::optional<long long> whole_number(std::string_view s) {
    if (s.empty()) return std::nullopt;
    long long value = 0;
    for (char c : s) {
        if (!is_ascii_digit(c)) return std::nullopt;
        // Tested before multiplying: value * 10 + 9 must still fit, otherwise the result sticks at
        // the maximum. Later characters are still checked, so a letter after many digits is
        // refused.
        if (value > (std::numeric_limits<long long>::max() - 9) / 10) {
            value = std::numeric_limits<long long>::max();
        } else {
            value = value * 10 + (c - '0');
        }
    }
    return value;
}

// A decimal number of digits and one point ("440", "27.5", ".5", "1.").
std::optional<double> decimal_number(std::string_view s) {
    double value = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    // The whole text must be used up. The fixed format reads no exponent, so "1e3" stops at the
    // "e" and is refused.
    if (p != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    if (ec != std::errc()) return std::nullopt;
    return value;
}

int clamp_int(long long v, long long lo, long long hi) { return static_cast<int>(std::clamp(v, lo, hi)); }

// The tone parameter: frequencies, then "/" length, then "*" wave.
std::optional<msg::SoundParams> tone_parameters(std::string_view param) {
    // Taken apart from the right: "440:880/200*2" gives shape 2, then length 200, then frequencies
    // 440 and 880. In "440*2/200" the part after "*" is "2/200", no whole number, so the parameter
    // is refused.
    msg::SoundParams p;
    p.length_ms = ProgramOutput::kDefaultToneMs;
    p.shape = 0;
    if (size_t star = param.rfind('*'); star != std::string_view::npos) {
        auto wave = whole_number(param.substr(star + 1));
        if (!wave) return std::nullopt;
        p.shape = clamp_int(*wave, 0, std::numeric_limits<int>::max());
        param = param.substr(0, star);
    }
    if (size_t slash = param.rfind('/'); slash != std::string_view::npos) {
        auto length = whole_number(param.substr(slash + 1));
        if (!length) return std::nullopt;
        p.length_ms = std::min(static_cast<double>(*length), ProgramOutput::kMaxSoundMs);
        param = param.substr(0, slash);
    }
    // Empty pieces are skipped, so "440::880" gives two frequencies. None at all is no error here;
    // the 'T' command checks for that.
    while (!param.empty()) {
        size_t colon = param.find(':');
        std::string_view piece = param.substr(0, colon);
        if (!piece.empty()) {
            auto f = decimal_number(piece);
            if (!f) return std::nullopt;
            p.frequencies.push_back(*f);
        }
        if (colon == std::string_view::npos) break;
        param.remove_prefix(colon + 1);
    }
    return p;
}

}  // namespace

bool is_short_punct_seq(std::string_view raw_text, int max_len) {
    std::string_view s = strip_space(raw_text);
    int count = 0;
    for (size_t pos = 0; pos < s.size();) {
        char32_t c = next_code_point(s, pos);
        // Spaces between the marks do not count: "! ?" is two. Any other character, or one mark
        // too many, ends the scan with false.
        if (c == U' ') continue;
        if (!is_short_punct(c) || ++count > max_len) return false;
    }
    return count >= 1;
}

std::string _escape_xml(std::string_view s) { return safe_xml(s); }

std::string_view trim_speech_edges(std::string_view text) {
    // `begin` starts past the last character, so text with nothing but edge characters gives an
    // empty view. Otherwise " ..Hi, you! " becomes "Hi, you": marks inside stay. The scan goes by
    // code points because the ellipsis takes several bytes.
    size_t begin = text.size(), end = 0;
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        if (!is_edge(next_code_point(text, pos))) {
            begin = std::min(begin, start);
            end = pos;
        }
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

std::vector<std::string_view> split_at_semicolon_pauses(std::string_view text) {
    // A pause run is [,\s]*;[,;\s]* taken leftmost and longest.
    auto is_comma_or_space = [&](size_t pos, bool semicolon_too) -> size_t {
        if (pos >= text.size()) return 0;
        if (text[pos] == ',' || (semicolon_too && text[pos] == ';')) return 1;
        return space_length_at(text, pos);
    };
    // "a, ; b;;c" gives "a", "b" and "c": commas and spaces next to a semicolon vanish with it,
    // while "a, b" stays one part. The parts are views into `text`, so it must outlive them.
    std::vector<std::string_view> parts;
    size_t part_start = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t j = pos;
        while (size_t n = is_comma_or_space(j, false)) j += n;
        if (j < text.size() && text[j] == ';') {
            size_t k = j + 1;
            while (size_t n = is_comma_or_space(k, true)) k += n;
            if (pos > part_start) parts.push_back(text.substr(part_start, pos - part_start));
            part_start = pos = k;
            continue;
        }
        // No run starts anywhere before j either; go past the character at j.
        pos = j;
        if (pos < text.size()) next_code_point(text, pos);
    }
    if (part_start < text.size()) parts.push_back(text.substr(part_start));
    return parts;
}

ProgramOutput::ProgramOutput(Dependencies deps) : deps_(std::move(deps)) {
    // Queues, event and clock are filled in so that later code can use them without null tests.
    // The callbacks may stay empty and are tested at each use.
    if (!deps_.tts_queue) deps_.tts_queue = std::make_shared<TtsQueue>();
    if (!deps_.sound_queue) deps_.sound_queue = std::make_shared<SoundQueue>();
    if (!deps_.stop_event) deps_.stop_event = make_event();
    if (!deps_.clock) deps_.clock = Clock::system();
}

// Without post_to_gui the callback runs here, on the calling thread, before this returns.
void ProgramOutput::post_completion(const std::function<void()>& callback) {
    if (!callback) return;
    if (deps_.post_to_gui) {
        deps_.post_to_gui(callback);
    } else {
        callback();
    }
}

void ProgramOutput::_display_output(const std::string& text, const DisplayOutputOptions& options) {
    if (deps_.flush_lprint_buffer) deps_.flush_lprint_buffer();

    const bool with_sequences = has_scs_sequence(text);
    const std::string display = with_sequences ? remove_scs_sequences(text) : text;
    const std::string shown = options.add_newline ? display + "\n" : display;
    if (options.cursor_row && options.cursor_col) {
        if (deps_.insert_text_at_position) deps_.insert_text_at_position(shown, *options.cursor_row, *options.cursor_col);
    } else if (options.own_line && deps_.append_message) {
        deps_.append_message(shown);
    } else if (deps_.simple_append) {
        deps_.simple_append(shown);
    }

    // Tests the raw text, not `display`: text made of commands alone shows nothing but must still
    // run them.
    if (is_blank_text(text) || closed()) {
        post_completion(options.completion_callback);
        return;
    }
    if (options.nonblocking) {
        // The callback travels with the message, so it is not posted here. Embedded commands are
        // not run on this path.
        deps_.tts_queue->put(msg::SPEAK_PURGE{SpeechText(display), options.completion_callback});
        return;
    }
    // A non-zero mode shows the text without speech or embedded commands, yet still completes.
    if (deps_.output_mode && deps_.output_mode() != 0) {
        post_completion(options.completion_callback);
        return;
    }
    if (with_sequences) {
        // A 'P' command changes the pitch for later segments of this call; options.pitch itself is
        // not altered.
        int running_pitch = options.pitch;
        for (const ScsSegment& segment : _parse_scs_segments(text)) {
            if (segment.is_text()) {
                _speak_one_segment(segment.text, running_pitch);
            } else {
                running_pitch = _execute_scs_command(segment.command, segment.text, running_pitch);
            }
        }
    } else {
        _speak_one_segment(text, options.pitch);
    }
    post_completion(options.completion_callback);
}

void ProgramOutput::close() { closed_->set(); }

void ProgramOutput::_speak_one_segment(std::string_view text_seg, int pitch) {
    if (is_blank_text(text_seg) || closed()) return;
    if (is_short_punct_seq(text_seg)) {
        try {
            play_and_wait(msg::SoundParams{{}, kShortRestMs, 5}, kShortRestWaitMs);
        } catch (const std::exception&) {
            // The rest is only a pause: output goes on without it.
        }
        return;
    }
    std::string_view cleaned = trim_speech_edges(text_seg);
    // Reached by punctuation runs too long for the rest above: trimming leaves nothing and they
    // stay silent.
    if (is_blank_text(cleaned)) return;

    // A new event for each piece, so a late set from an earlier one cannot end this wait.
    auto event = make_event();
    if (cleaned.find(';') != std::string_view::npos && deps_.pitch_markup) {
        std::string body;
        for (std::string_view part : split_at_semicolon_pauses(cleaned)) {
            if (!body.empty()) body += kPauseMark;
            // Each part is escaped on its own; escaping the joined body would turn the pause marks
            // into plain text.
            body += _escape_xml(part);
        }
        deps_.tts_queue->put(msg::SPEAK_BLOCKING{SpeechText(deps_.pitch_markup(pitch, body), true), pitch, event});
    } else {
        deps_.tts_queue->put(msg::SPEAK_BLOCKING{SpeechText(std::string(cleaned)), pitch, event});
    }
    wait_for_speech(event);
}

// Has no time limit of its own: it ends with the event, the stop event or close().
void ProgramOutput::wait_for_speech(const EventPtr& event) {
    // The speech worker sets the event when the piece has been spoken or
    // cut; once the window closes nobody speaks any more.
    while (!event->wait_for(kSpeechWaitSlice)) {
        if (deps_.stop_event->is_set() || closed()) return;
    }
}

void ProgramOutput::queue_and_wait(SoundMessage message, const EventPtr& event, double timeout_ms) {
    Clock& clock = *deps_.clock;
    // Fixed before the message is queued, so time spent waiting in the queue counts.
    const auto deadline =
        clock.now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(timeout_ms));
    if (closed()) return;
    deps_.sound_queue->put(std::move(message));
    // In slices: a closing window does not wait for the sound to end.
    while (!closed()) {
        // With a timeout of 120 ms the slices end at about 50, 100 and 120; the last is cut to the
        // deadline, and the method returns then even without the event.
        const auto slice_end = std::min(deadline, clock.now() + kSpeechWaitSlice);
        if (clock.wait_until(event.get(), slice_end) || slice_end >= deadline) return;
    }
}

void ProgramOutput::play_and_wait(msg::SoundParams params, double timeout_ms) {
    auto event = make_event();
    queue_and_wait(msg::SOUND{std::move(params), event}, event, timeout_ms);
}

int ProgramOutput::_execute_scs_command(char cmd, std::string_view param, int pitch) {
    try {
        switch (cmd) {
            case 'E': {
                auto n = param.empty() ? std::optional<long long>(0) : whole_number(param);
                if (!n) return pitch;
                auto event = make_event();
                queue_and_wait(msg::CLICK{clamp_int(*n, 0, kMaxClick), pitch, event}, event, 2000.0);
                return pitch;
            }
            case 'P': {
                auto n = param.empty() ? std::optional<long long>(0) : whole_number(param);
                if (!n) return pitch;
                // 0 restores the neutral period; other numbers are limited to 1 to kMaxPitch.
                const int period = *n == 0 ? kNeutralPitchPeriod : clamp_int(*n, 1, kMaxPitch);
                if (deps_.set_pitch_period) deps_.set_pitch_period(period);
                return period;
            }
            case 'T': {
                auto params = tone_parameters(param);
                if (!params || params->frequencies.empty()) return pitch;
                // Worked out before `params` is moved from. A 500 ms tone gets 2000 ms, a 3000 ms
                // tone 4000.
                const double timeout = std::max(2000.0, params->length_ms + 1000.0);
                play_and_wait(std::move(*params), timeout);
                return pitch;
            }
            case 'W': {
                auto n = param.empty() ? std::optional<long long>(1) : whole_number(param);
                if (!n) return pitch;
                // 50 ms per unit and at least 50: no parameter gives 50, and "10" gives 500 if
                // kMaxSoundMs allows it. The multiplication is done in double because a saturated
                // long long would overflow.
                const double length = std::min(kMaxSoundMs, std::max(50.0, static_cast<double>(*n) * 50.0));
                play_and_wait(msg::SoundParams{{}, length, 5}, length + 1000.0);
                return pitch;
            }
            default:
                return pitch;
        }
    } catch (const std::exception&) {
        // A command that fails does nothing; output goes on.
        return pitch;
    }
}

}  // namespace vontra
