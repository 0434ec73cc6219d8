// The application object: it owns the one main window.
#pragma once

#include <atomic>
#include <string>

#include <wx/app.h>

namespace vontra {

class MyFrame;

class App : public wxApp {
public:
    // Enters the program's folder, applies the saved language and builds
    // the main window. Runs once, on the main thread, before the main loop.
    bool OnInit() override;

    // The one main window; null until its constructor has returned. Code
    // without a reference to the window reaches it here.
    std::atomic<MyFrame*> frame{nullptr};
};

// Any thread: hands `message` to the GUI thread, where the main window's
// notify shows and speaks it. The window is looked up through App.frame
// when the call runs, so a report made while the window is being built
// reaches it once the main loop runs. Without this program's application
// object (as in tests) the message is dropped.
void notify_main_window_later(std::string message);

}  // namespace vontra

wxDECLARE_APP(vontra::App);
