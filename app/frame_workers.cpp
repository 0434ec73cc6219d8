// The audio device and the two workers of the main window: started while
// the window is built, stopped and joined when it closes, before the audio
// device is closed.
#include <wx/timer.h>

#include "app/my_frame.h"
#include "basic/memory_map.h"
#include "catalog/update_controller.h"
#include "catalog/usage_events.h"
#include "dialogs/spoken_error_box.h"
#include "editor/program_files.h"
#include "input/text_clipboard.h"
#include "lang/lang.h"
#include "platform/audio_device.h"
#include "speech/sound_worker.h"
#include "speech/speech_worker.h"

namespace vontra {

std::function<std::unique_ptr<SpeechEngine>(const SpeechEngineOptions&)> MyFrame::speech_engine_factory;

void MyFrame::start_sound_worker() {
    SoundWorker::Dependencies d;
    d.sound_queue = sound_queue;
    d.tts_queue = tts_queue;
    d.tts_interrupt_event = tts_interrupt_event;
    d.sound_playing = sound_playing;
    d.first_key_after_mode_change = first_key_after_mode_change;
    d.audio_device = audio_device;
    d.sounds_directory = sounds_directory;
    d.key_echo_mode = [this] { return key_echo_mode.load(); };
    d.sounds_enabled = [this] { return settings.get_bool("sounds_enabled", true); };
    d.sound_volume_level = [this] { return sound_volume_level.load(); };
    d.notify = [poster = gui_poster(), this](const std::string& message) {
        poster([this, message] { notify(message); });
    };
    sound_worker = std::make_unique<SoundWorker>(std::move(d));
    sound_worker->start();
}

void MyFrame::start_speech_worker() {
    SpeechWorker::Dependencies d;
    d.tts_queue = tts_queue;
    d.tts_interrupt_event = tts_interrupt_event;
    d.tts_thread_stop_event = tts_thread_stop_event;
    d.make_speaker = [device = audio_device, language = lang::texts_language()] {
        SpeechEngineOptions options;
        options.default_language = language;
        options.audio_device = device;
        return speech_engine_factory ? speech_engine_factory(options) : make_speech_engine(options);
    };
    d.call_after = gui_poster();
    d.notify = [this](const std::string& message) { notify(message); };
    tts_worker = std::make_unique<SpeechWorker>(std::move(d));
    tts_worker->start();
}

bool MyFrame::is_in_blocking_speak() const { return tts_worker && tts_worker->is_in_blocking_speak(); }
bool MyFrame::tts_critical_section() const { return tts_worker && tts_worker->tts_critical_section(); }
bool MyFrame::is_sound_playing() const { return sound_playing && sound_playing->get(); }

std::vector<std::string> MyFrame::available_voices() const {
    return tts_worker ? tts_worker->available_voices() : std::vector<std::string>{};
}

int MyFrame::_pitch_period_to_absmiddle(int pitch_period) const {
    return tts_worker ? tts_worker->_pitch_period_to_absmiddle(pitch_period) : 0;
}

void MyFrame::_shutdown_workers(bool speak_memory_error) {
    if (workers_shut_down_) return;
    workers_shut_down_ = true;
    // A run waiting for speech or a sound lets go at once, so that it ends
    // before what it uses goes away.
    if (program_output_) program_output_->close();
    if (_update_check_timer) _update_check_timer->Stop();
    if (_analytics_timer) _analytics_timer->Stop();
    // Usage events still under way are dropped, not waited for.
    if (usage_events_) usage_events_->close();
    // A program that still runs is asked to stop; the command loop ends
    // before the speech it may wait for goes away.
    if (interpreter) interpreter->stop();
    // A statement waiting for the editor's text gets none.
    if (program_files_) program_files_->close();
    if (program_runs_) _stop_command_loop();
    // The check's reads abort, so that its thread ends at once.
    if (update_controller_) update_controller_->cancel();
    if (_update_check_thread.joinable()) _update_check_thread.join();
    if (audio_device) audio_device->halt_all();
    // The memory once no program changes it any more, and while its error
    // can still be heard.
    if (memory_map) {
        if (!speak_memory_error) {
            memory_map->save();
        } else if (const std::optional<std::string> problem = memory_map->save_reporting()) {
            try {
                show_accessible_error(this, *problem);
            } catch (const std::exception&) {
            }
        }
    }
    // Waiters of the speech calls are let go and drop their follow-ups.
    if (speech_calls_) speech_calls_->close();
    // What the editor put on the clipboard outlives the program.
    text_clipboard().flush();
    // The speech worker first: it lets go of the device's speech stream,
    // and waits for speech that will never come end with its stop event.
    if (tts_worker) tts_worker->stop();
    if (tts_thread_stop_event) tts_thread_stop_event->set();
    if (sound_worker) sound_worker->stop();
    if (audio_device) audio_device->close();
}

void MyFrame::_close_window_now() {
    _shutdown_workers(true);
    if (!Destroy()) post_to_gui([this] { Destroy(); });
}

}  // namespace vontra
