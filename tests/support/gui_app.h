// The toolkit inside a test process: one application object for the whole
// process and a bounded event pump, so that tests can show real windows
// (under the test's X server) and let queued calls and window events run.
#pragma once

#include <chrono>
#include <functional>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include "support/test_display.h"

namespace vontra::testing {

// Starts the toolkit once per process, on the process's own X server;
// later calls do nothing.
inline void ensure_gui_app() {
    static bool started = [] {
        use_private_display();
        if (!wxTheApp) wxApp::SetInstance(new wxApp);
        int argc = 1;
        static char name[] = "vontra-test";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) return false;
        wxTheApp->CallOnInit();
        wxEventLoopBase::SetActive(new wxGUIEventLoop);
        return true;
    }();
    (void)started;
}

// Dispatches window events and queued calls until `done()` holds or
// `limit` has passed; true when it holds. The limit only bounds a wait that
// fails: it is generous, so that a slow or busy machine passes too.
inline bool pump_until(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    auto* loop = wxEventLoopBase::GetActive();
    for (;;) {
        if (loop) loop->DispatchTimeout(5);
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
}

// Lets everything already queued run (for `limit` at most).
inline void pump_for(std::chrono::milliseconds limit) {
    pump_until([] { return false; }, limit);
}

}  // namespace vontra::testing
