// What the tests of the single-field dialogs share: parents that stand in
// for the main window and for the text viewer (each with queues of its own
// that no worker drains, so a test reads exactly what was queued), traces of
// those queues, and a modal run driven from inside its loop.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "core/codepoints.h"
#include "dialogs/accessible_message_dialog.h"
#include "dialogs/field_dialog_parent.h"
#include "dialogs/single_field_dialog.h"
#include "input/braille_input_handler.h"
#include "input/text_clipboard.h"
#include "speaking_frame.h"
#include "support/gui_app.h"
#include "support/real_keys.h"

namespace vontra::testing {

// Real windows need the test's X server.
#define VONTRA_REQUIRE_WX()                                               \
    do {                                                                  \
        VONTRA_REQUIRE_DISPLAY(::vontra::testing::use_private_display()); \
        ::vontra::testing::ensure_gui_app();                              \
    } while (0)

// The answer a test gives a modal loop that it ends itself.
inline constexpr int kLeftOpen = wxID_ABORT;

// A parent window with the members of the main window (kind main) or only
// those of the text viewer (kind viewer). `speak` and
// `_speak_nonblocking_with_done` queue as the viewer's do; the main
// window's echo helpers and toggles, when a test asks for them, are
// recorded in `echoed` and `toggles`.
class StandInParent : public wxFrame, public FieldDialogParent {
public:
    enum class Kind { main, viewer };

    explicit StandInParent(Kind kind) : wxFrame(nullptr, wxID_ANY, "parent"), kind(kind) {
        pronunciation_map = {{"a", "ah"}, {" ", "space"}, {"1", "one"}};
    }

    FieldDialogParentMembers field_dialog_members() override {
        FieldDialogParentMembers m;
        m.sound_queue = sound_queue;
        m.pronunciation_map = &pronunciation_map;
        if (has_speak)
            m.speak = [q = tts_queue](const std::string& text) {
                if (q && !text.empty()) q->put(msg::SPEAK_PURGE{text, {}});
            };
        m._speak_nonblocking_with_done = [q = tts_queue](const std::string& text, std::function<void()> on_done) {
            if (q)
                q->put(msg::SPEAK_PURGE_WITH_HANDLE{text, [](long) {},
                                                    [on_done] {
                                                        if (on_done) on_done();
                                                    }});
        };
        m.tts_queue = tts_queue;
        m.tts_interrupt_event = tts_interrupt_event;
        if (kind == Kind::viewer) return m;
        m.word_buffer = &word_buffer;
        m._is_braille_currently_active = [this] { return braille_on; };
        m.braille_handler = braille_handler.get();
        m.active_braille_keys = &active_braille_keys;
        m.braille_chord_keys = &braille_chord_keys;
        m.braille_chord_processed = &braille_chord_processed;
        m.key_echo_mode = &key_echo_mode;
        if (has_echo_helpers) {
            m._play_char_type_sound = [this](char32_t c) { echoed.push_back("sound " + utf8_of(c)); };
            m._process_char_echo = [this](char32_t c) { echoed.push_back("echo " + utf8_of(c)); };
        }
        m.toggle_braille_keyboard = [this] { toggles.push_back("keyboard"); };
        m.toggle_key_echo = [this] { toggles.push_back("echo"); };
        return m;
    }

    const Kind kind;
    bool has_speak = true;
    bool has_echo_helpers = true;
    bool braille_on = false;
    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    std::shared_ptr<SoundQueue> sound_queue = std::make_shared<SoundQueue>();
    EventPtr tts_interrupt_event = make_event();
    PronunciationMap pronunciation_map;
    std::string word_buffer;
    std::unique_ptr<BrailleInputHandler> braille_handler = std::make_unique<BrailleInputHandler>();
    std::set<int> active_braille_keys;
    std::set<int> braille_chord_keys;
    bool braille_chord_processed = false;
    Shared<std::string> key_echo_mode{std::string("voice")};
    std::vector<std::string> echoed;
    std::vector<std::string> toggles;
};

inline const char* kind_name(StandInParent::Kind kind) { return kind == StandInParent::Kind::main ? "main" : "viewer"; }

// A clipboard of the test's own: what it holds, and whether it fails.
struct FakeClipboard : TextClipboard {
    bool set_text(const std::string& text) override {
        if (failing) return false;
        held = text;
        return true;
    }
    std::optional<std::string> get_text() override { return failing ? std::nullopt : held; }
    void flush() override {}
    std::optional<std::string> held;
    bool failing = false;
};

// What was queued on a speech queue, taken off it, one line a message:
// "PURGE text", "BLOCKING 56 text", "WITH_HANDLE text", "INTERRUPT", ...
inline std::vector<std::string> speech_trace(TtsQueue& queue) {
    std::vector<std::string> out;
    while (auto m = queue.get_nowait()) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, msg::SPEAK_PURGE>)
                    out.push_back("PURGE " + v.text.payload);
                else if constexpr (std::is_same_v<T, msg::SPEAK_BLOCKING>)
                    out.push_back("BLOCKING " + std::to_string(v.pitch_period) + " " + v.text.payload);
                else if constexpr (std::is_same_v<T, msg::SPEAK_PURGE_WITH_HANDLE>)
                    out.push_back("WITH_HANDLE " + v.text.payload);
                else if constexpr (std::is_same_v<T, msg::SPEAK_CHAR_ECHO>)
                    out.push_back("CHAR_ECHO " + v.text);
                else
                    out.push_back(message_kind(*m));
            },
            *m);
    }
    return out;
}

// The same for a sound queue: "CLICK 2", "BEEP", "SOUND 200 50 5", "ECHO eletter".
inline std::vector<std::string> sound_trace(SoundQueue& queue) {
    std::vector<std::string> out;
    while (auto m = queue.get_nowait()) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, msg::CLICK>) {
                    out.push_back("CLICK " + std::to_string(v.number));
                } else if constexpr (std::is_same_v<T, msg::BEEP>) {
                    out.push_back("BEEP");
                } else if constexpr (std::is_same_v<T, msg::SOUND>) {
                    std::string s = "SOUND";
                    for (double f : v.params.frequencies) s += " " + std::to_string(static_cast<int>(f));
                    out.push_back(s + " " + std::to_string(static_cast<int>(v.params.length_ms)) + " " +
                                  std::to_string(v.params.shape));
                } else if constexpr (std::is_same_v<T, msg::PLAY_ECHO>) {
                    out.push_back("ECHO " + v.sound_name);
                } else {
                    out.push_back(message_kind(*m));
                }
            },
            *m);
    }
    return out;
}

// Shows `dialog` modal and runs `body` inside its loop once it is shown;
// when `body` leaves the dialog open, it is ended with kLeftOpen. Returns
// the modal result.
inline int run_modal(wxDialog& dialog, const std::function<void()>& body) {
    dialog.CallAfter([&dialog, body] {
        body();
        if (dialog.IsModal()) dialog.EndModal(kLeftOpen);
    });
    return dialog.ShowModal();
}

// What the boxes shown meanwhile were, each answered by `answer_key` (a key
// the box takes, such as WXK_RETURN or 'Y'; Enter when not given).
struct BoxesSeen {
    struct Box {
        std::string message, caption;
        long style = 0;
        // When it was shown, on the clock of the boxes' waits.
        Clock::time_point shown_at{};
    };
    explicit BoxesSeen(std::function<int(const AccessibleMessageDialog&)> answer_key = {})
        : hook_([this, answer_key](AccessibleMessageDialog& box) {
              boxes.push_back({box.message(), box.caption(), box.style(), spoken_box_clock()->now()});
              const int key = answer_key ? answer_key(box) : WXK_RETURN;
              if (!box.press_key(key, 0, key < 128 ? static_cast<wxChar>(key) : 0)) box.answer(box.escape_answer());
          }) {}
    std::vector<Box> boxes;

private:
    AccessibleMessageDialog::ScopedTestHook hook_;
};

// Names typed in the save dialog and what becomes of them, for a programs
// folder that this lays out (a folder songs.bas, a link "elsewhere" out of it).
struct SaveNameCase {
    std::string typed;
    std::string path;     // relative to the folder; empty: refused
    std::string refusal;  // then the spoken error box's message
};
inline std::vector<SaveNameCase> save_name_cases(const std::filesystem::path& folder,
                                                 const std::filesystem::path& outside) {
    std::filesystem::create_directories(folder / "songs.bas");
    std::filesystem::create_directory_symlink(outside, folder / "elsewhere");
    const std::string songs = (folder / "songs.bas").string();
    const std::string leads_out = "' leads out of the programs folder. Program files stay inside it.";
    return {
        {"  game  ", "game.bas", ""},
        {"game.txt", "game.txt", ""},
        {"GAME.TXT", "GAME.TXT", ""},
        {"game.", "game.", ""},
        {".bas", ".bas.bas", ""},
        {"sub/game", "sub/game.bas", ""},
        {"sub\\game", "sub/game.bas", ""},
        {"a/../b", "b.bas", ""},
        {"hra\xC4\x8Dka", "hra\xC4\x8Dka.bas", ""},
        {"/etc/passwd", "",
         "The name '/etc/passwd' is an absolute path. Program files stay inside the programs folder."},
        {"../x", "", "The name '../x" + leads_out},
        {"sub/../../x", "", "The name 'sub/../../x" + leads_out},
        {"elsewhere/game", "", "The name 'elsewhere/game" + leads_out},
        {"sub/", "", "The name 'sub/' does not name a file."},
        {"songs", "", "'" + songs + "' is a folder. Enter the name of a program file."},
    };
}

// Entries of the find and go-to-line dialog and what OK makes of them.
struct SearchEntryCase {
    std::string mode;
    std::string typed;
    std::string accepted;  // empty: refused
    std::string refusal;   // then the spoken error box's message
};
inline std::vector<SearchEntryCase> search_entry_cases() {
    return {
        {"text", "  hello world ", "hello world", ""},
        {"text", "a", "a", ""},
        {"text", "", "", "Enter search text."},
        {"text", "   ", "", "Enter search text."},
        {"other", "\t", "", "Enter search text."},
        {"other", "x", "x", ""},
        {"line", "007", "007", ""},
        {"line", " 120 ", "120", ""},
        {"line", "", "", "Enter line number."},
        {"line", "  ", "", "Enter line number."},
        {"line", "-5", "", "Enter a valid line number."},
        {"line", "+5", "", "Enter a valid line number."},
        {"line", "12 34", "", "Enter a valid line number."},
        {"line", "1e3", "", "Enter a valid line number."},
        {"line", "1.0", "", "Enter a valid line number."},
        {"line", "\xD9\xA1\xD9\xA2", "", "Enter a valid line number."},  // Arabic-Indic 1 2
        {"line", "\xC2\xB2", "", "Enter a valid line number."},          // superscript 2
        {"line", "\xEF\xBC\x91", "", "Enter a valid line number."},      // fullwidth 1
    };
}

// The manual clock of the boxes' waits for one test.
struct ManualBoxClock {
    ManualBoxClock() { set_spoken_box_clock(clock); }
    ~ManualBoxClock() { set_spoken_box_clock(nullptr); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

}  // namespace vontra::testing
