// The main window and the hub of the front end: it owns the queues, the
// settings, the language data, the widgets and the workers, and every other
// part reaches the shared state through it.
//
// The class is declared here in sections, one per topic; the methods of a
// topic live in a file of their own (app/my_frame.cpp for construction,
// app/frame_*.cpp, and files named frame_*.cpp in the folder of the
// subsystem that owns them). A topic adds its members to its section and its
// sources to the front-end library (see app/CMakeLists.txt). Logic that can
// run without a window lives in components that the frame owns and forwards
// to.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <wx/frame.h>

#include "app/gui_post.h"
#include "app/lang/language_files.h"
#include "app/settings_store.h"
#include "basic/messages.h"
#include "input/braille_input_handler.h"
#include "speech/speech_calls.h"
#include "speech/speech_worker.h"

namespace vontra {

class MyFrame : public wxFrame, public SpeechChannelOwner {
public:
    // GUI thread, before the main loop. `title` is the display name;
    // `is_post_update_restart` tells whether the update installer restarted
    // the program.
    MyFrame(wxWindow* parent, const wxString& title, bool is_post_update_restart);
    ~MyFrame() override;
    MyFrame(const MyFrame&) = delete;
    MyFrame& operator=(const MyFrame&) = delete;

    // ---- Work for the GUI thread (app/my_frame.cpp) ----
    // Any thread: runs `work` on the GUI thread while the window lives.
    void post_to_gui(std::function<void()> work) const;
    // The same as a function to hand to components and workers; it stays
    // safe to call after the window is gone (the work is dropped then).
    PostToGui gui_poster() const;

    // ---- Queues, events, locks and threads ----
    std::shared_ptr<SoundQueue> sound_queue;
    std::shared_ptr<TtsQueue> tts_queue;
    // Cut what is sounding now (key handlers, dialogs, the error box).
    EventPtr tts_interrupt_event = make_event();
    // The speech worker; null until the construction has started it.
    std::unique_ptr<SpeechWorker> tts_worker;

    // ---- Settings (app/frame_settings.cpp) ----
    // The settings dictionary: read keys with their defaults from any
    // thread (settings.get_bool("voice_enabled", true), ...); to change one,
    // settings.set(key, value) on the GUI thread and then _save_settings().
    SettingsStore settings;
    // The programs folder of this run (from the settings at start-up).
    std::filesystem::path programs_folder;
    // Volume of all sound effects, 0.0 to 1.0; read by the sound worker.
    std::atomic<double> sound_volume_level{1.0};
    // Loads the settings and does the start-up bookkeeping, then applies them.
    void _init_settings();
    // Writes the whole dictionary to settings.json. GUI thread only.
    void _save_settings();
    // Applies the settings to the running program: the sound volume, the
    // interpreter's programs folder, and the voice settings for the speech
    // worker (APPLY_SETTINGS on tts_queue).
    void _apply_settings();

    // ---- Voice choice (speech/frame_voice_choice.cpp) ----
    // The description of an installed voice that speaks `lang_code`, or
    // none when the voice the speech worker starts with already does (or
    // the language has no entry: only cs, en and sk have one).
    std::optional<std::string> _pick_matching_voice_name(const std::string& lang_code);

    // ---- Language data (app/frame_language.cpp) ----
    // Loads pronunciation_map and braille_handler for the current language;
    // warnings go to the GUI thread as notify calls.
    void reload_language_files();
    PronunciationMap pronunciation_map;
    std::unique_ptr<BrailleInputHandler> braille_handler;  // null: no Braille table
    std::filesystem::path sounds_directory;

    // ---- Modes and the running program ----
    bool is_post_update_restart = false;

    // ---- Speech calls and error boxes (speech/frame_speech.cpp) ----
    // Every call may come from any thread (but show_error_dialog: the GUI
    // thread; from elsewhere it is posted there); they only queue speech,
    // post to the GUI thread and start short-lived waiters.
    //
    // Cuts what is sounding and speaks `text` at once; an empty text says nothing.
    void speak(const std::string& text);
    // Queues `text` behind what is queued, at pitch period `pitch`, without waiting.
    void announce(const std::string& text, int pitch = 56);
    // Speaks one test sentence with the settings dialog's unsaved voice values.
    void test_voice(const VoiceSettings& settings_data, const std::string& text);
    // Queues `text` at pitch 56; `on_done` runs on the GUI thread once it has
    // been spoken or cut (errors it raises are ignored).
    void _speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done);
    // Shows `message` in the console and speaks it at the program's pitch;
    // then `callback` runs on the GUI thread and "Ready" (AnnounceAfter::ready),
    // "Interactive mode" (mode) or nothing (none) is spoken. With no callback
    // and AnnounceAfter::none the message is just spoken at once.
    void notify(const std::string& message, std::function<void()> callback = {},
                AnnounceAfter announce_after = AnnounceAfter::ready);
    // The editor's character at the caret, then click 2 once it has been
    // spoken if the caret is still at `current_pos` and nothing cut it.
    void _speak_char_with_click(const std::string& char_to_speak, long current_pos);
    // The flag of the latest character of _speak_char_with_click (null
    // before the first): the editor sets it when it speaks another character.
    std::shared_ptr<std::atomic<bool>> _last_char_interrupted() const;
    // The spoken modal error box (show_accessible_error with this window as
    // its owner); the title defaults to the translation of "Error".
    void show_error_dialog(const std::string& message, std::optional<std::string> title = std::nullopt);
    // The window's speech channels: tts_queue and tts_interrupt_event.
    SpeechChannels speech_channels() const override;

    // What the speech calls read of other parts of the window
    // (app/frame_notices.cpp until those parts exist: pitch 56, no editor,
    // so no click, and the console on standard error).
    int _current_pitch_period() const;                   // the interpreter's pitch_period
    std::optional<long> _editor_insertion_point() const;  // GUI thread: the editor's caret
    void simple_append(const std::string& text);          // GUI thread: text into the console

private:
    SpeechCalls::Dependencies speech_call_dependencies();

    std::shared_ptr<GuiPost> gui_post_;
    std::unique_ptr<SpeechCalls> speech_calls_;
};

}  // namespace vontra
