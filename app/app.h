// The application object: it owns the one main window.
#pragma once

#include <atomic>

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

}  // namespace vontra

wxDECLARE_APP(vontra::App);
