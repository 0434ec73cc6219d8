// Keys pressed for real (XTest) in a window of the test, by name, each
// waited for until the window has had it whole.
#pragma once

#include <wx/app.h>
#include <wx/event.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <functional>
#include <map>
#include <string>

#include "support/gui_app.h"

namespace vontra::testing {

// Keys pressed for real (XTest) in the window that has the focus. Each
// call returns once the field has had the key's release (and the
// modifiers') and the queued calls it made have run.
class RealKeys {
public:
    explicit RealKeys(wxWindow* field) : filter_(field) { wxEvtHandler::AddFilter(&filter_); }
    ~RealKeys() { wxEvtHandler::RemoveFilter(&filter_); }
    RealKeys(const RealKeys&) = delete;
    RealKeys& operator=(const RealKeys&) = delete;

    // "a", "Left", "S-Left" (Shift), "C-Right" (Ctrl), "C-S-Right", "Ctrl"
    // (the key alone), "Back", "Del", "Home", "End", "Up", "Down", "Tab",
    // "Space".
    bool press(const std::string& name) {
        int modifiers = 0;
        std::string key = name;
        for (;;) {
            if (key.rfind("C-", 0) == 0 && key.size() > 2) {
                modifiers |= wxMOD_CONTROL;
                key = key.substr(2);
            } else if (key.rfind("S-", 0) == 0 && key.size() > 2) {
                modifiers |= wxMOD_SHIFT;
                key = key.substr(2);
            } else {
                break;
            }
        }
        const int ups = filter_.ups + 1 + (modifiers & wxMOD_CONTROL ? 1 : 0) + (modifiers & wxMOD_SHIFT ? 1 : 0);
        wxUIActionSimulator().Char(code_of(key), modifiers);
        return settled([&] { return filter_.ups >= ups; });
    }
    // A key held down, or let go, alone.
    bool down(const std::string& key) {
        const int downs = filter_.downs + 1;
        wxUIActionSimulator().KeyDown(code_of(key));
        return settled([&] { return filter_.downs >= downs; });
    }
    bool up(const std::string& key) {
        const int ups = filter_.ups + 1;
        wxUIActionSimulator().KeyUp(code_of(key));
        return settled([&] { return filter_.ups >= ups; });
    }

    static int code_of(const std::string& key) {
        static const std::map<std::string, int> named = {
            {"Left", WXK_LEFT}, {"Right", WXK_RIGHT}, {"Up", WXK_UP},        {"Down", WXK_DOWN},
            {"Home", WXK_HOME}, {"End", WXK_END},     {"Back", WXK_BACK},    {"Del", WXK_DELETE},
            {"Tab", WXK_TAB},   {"Space", WXK_SPACE}, {"Ctrl", WXK_CONTROL}, {"Enter", WXK_RETURN},
            {"Escape", WXK_ESCAPE},
        };
        if (auto it = named.find(key); it != named.end()) return it->second;
        return static_cast<unsigned char>(key.at(0));
    }

private:
    struct Filter : wxEventFilter {
        explicit Filter(wxWindow* w) : window(w) {}
        int FilterEvent(wxEvent& event) override {
            if (event.GetEventObject() == window) {
                if (event.GetEventType() == wxEVT_KEY_UP) ++ups;
                if (event.GetEventType() == wxEVT_KEY_DOWN) ++downs;
            }
            return Event_Skip;
        }
        wxWindow* window;
        int ups = 0;
        int downs = 0;
    };
    static bool settled(const std::function<bool()>& done) {
        if (!pump_until(done)) return false;
        return pump_until([] { return !wxTheApp->HasPendingEvents(); });
    }
    Filter filter_;
};

}  // namespace vontra::testing
