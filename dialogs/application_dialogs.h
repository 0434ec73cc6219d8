// The dialogs that the main window runs as commands or as its start
// screen: the spoken application menu (File > Show menu, Ctrl+M, the start
// screen "menu") and the spoken help browser (Help > Open help, Ctrl+F1).
// Each runs modally and returns when it has closed; the window's mode
// controller speaks the state afterwards. The window owns one
// ApplicationDialogs and forwards _run_application_menu_dialog and
// _run_help_topics_dialog to it.
// GUI thread.
#pragma once

#include <functional>
#include <memory>

#include "core/messages.h"
#include "core/sync.h"

class wxDialog;
class wxWindow;

namespace vontra {

class ApplicationDialogs {
public:
    struct Dependencies {
        // The owner of the dialogs (the main window).
        wxWindow* parent = nullptr;
        std::shared_ptr<TtsQueue> tts_queue;
        std::shared_ptr<SoundQueue> sound_queue;
        EventPtr tts_interrupt_event;
        // Names the dialog open as the start screen (the window's
        // _startup_modal_dlg), so that the start-up update check can end
        // it; none once it has closed.
        std::function<void(wxDialog*)> set_startup_modal_dlg;
    };

    explicit ApplicationDialogs(Dependencies deps);
    ApplicationDialogs(const ApplicationDialogs&) = delete;
    ApplicationDialogs& operator=(const ApplicationDialogs&) = delete;

    // The spoken application menu, named in the window's _startup_modal_dlg
    // while it is open.
    void _run_application_menu_dialog();
    // The spoken help browser.
    void _run_help_topics_dialog();

private:
    Dependencies deps_;
};

}  // namespace vontra
