// Windows of the dialog tests: a main window stand-in that speaks through
// given channels, and a top-level window owned by one test.
#pragma once

#include <chrono>
#include <utility>

#include <wx/frame.h>

#include "speech/speech_calls.h"
#include "support/gui_app.h"

namespace vontra::testing {

// A window that speaks through the given channels.
class SpeakingFrame : public wxFrame, public SpeechChannelOwner {
public:
    explicit SpeakingFrame(SpeechChannels channels) : wxFrame(nullptr, wxID_ANY, "owner"), channels_(channels) {}
    SpeechChannels speech_channels() const override { return channels_; }

private:
    SpeechChannels channels_;
};

// Owns a top-level window for one test and destroys it afterwards.
template <class W>
struct Owned {
    template <class... A>
    explicit Owned(A&&... a) : window(new W(std::forward<A>(a)...)) {}
    ~Owned() {
        window->Destroy();
        pump_for(std::chrono::milliseconds(20));
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    W* operator->() const { return window; }
    W& operator*() const { return *window; }
    W* window;
};

}  // namespace vontra::testing
