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
#include "support/wait.h"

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
// `limit` has passed; true when it holds (wait_until with the toolkit's
// event pump between the looks).
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) {
    return wait_until(done, limit, [] {
        if (auto* loop = wxEventLoopBase::GetActive()) loop->DispatchTimeout(5);
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
    });
}

// Lets everything already queued run (for `limit` at most).
inline void pump_for(std::chrono::milliseconds limit) {
    pump_until([] { return false; }, limit);
}

}  // namespace vontra::testing
