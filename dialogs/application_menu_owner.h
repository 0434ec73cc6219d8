// The window that the spoken application menu mirrors (the main window):
// what the menu needs of it besides its menu bar. The program-open list
// opens the menu over its parent when the parent is such a window.
#pragma once

#include <filesystem>
#include <memory>

#include "core/messages.h"

namespace vontra {

class AudioDevice;

class ApplicationMenuOwner {
public:
    struct Services {
        std::shared_ptr<TtsQueue> tts_queue;        // receives the Ctrl interrupt
        std::shared_ptr<SoundQueue> sound_queue;    // the window's sound queue
        std::filesystem::path sounds_directory;     // where menu.wav is
        std::shared_ptr<AudioDevice> audio_device;  // plays menu.wav
    };
    virtual ~ApplicationMenuOwner() = default;
    virtual Services application_menu_services() const = 0;
};

}  // namespace vontra
