// The spoken dialogs in real windows under the test's X server: a parent
// window that speaks through a speech worker on the recording engine, a
// sound queue that the test reads itself, the dialogs' delayed calls in
// virtual time, and key presses.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include "console/delayed_calls.h"
#include "platform/clock.h"
#include "platform/recording_speech_engine.h"
#include "speaking_frame.h"
#include "speech/speech_calls.h"
#include "speech/speech_worker.h"
#include "support/gui_app.h"

namespace vontra::testing {

using namespace std::chrono_literals;

class SpokenDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!use_private_display()) GTEST_SKIP() << "no display";
        ensure_gui_app();
        SpeechWorker::Dependencies d;
        d.tts_queue = tts_queue;
        d.tts_interrupt_event = tts_interrupt_event;
        d.tts_thread_stop_event = make_event();
        d.make_speaker = [recording = recording] {
            RecordingSpeechEngine::Options o;
            o.recording = recording;
            o.ms_per_char = 1;
            return std::unique_ptr<SpeechEngine>(std::make_unique<RecordingSpeechEngine>(std::move(o)));
        };
        d.call_after = [](std::function<void()> f) { wxTheApp->CallAfter(std::move(f)); };
        worker = std::make_unique<SpeechWorker>(std::move(d));
        worker->start();
        parent = new SpeakingFrame({tts_queue, tts_interrupt_event});
        parent->Show();
    }
    void TearDown() override {
        if (parent) {
            parent->Destroy();
            pump_for(20ms);
        }
        if (worker) worker->stop();
    }

    // The words of every Speak call so far that said something.
    std::vector<std::string> said() const {
        std::vector<std::string> words;
        for (const auto& call : recording->speaks())
            if (!call.spoken.empty()) words.push_back(call.spoken);
        return words;
    }
    // Waits until everything queued has been spoken; then what was said.
    std::vector<std::string> said_when_quiet() {
        pump_until([&] { return tts_queue->empty() && tts_queue->join_for(0ms); });
        return said();
    }
    // Waits until `words` is the last thing said.
    bool heard(const std::string& words) {
        return pump_until([&] {
            auto all = said();
            return !all.empty() && all.back() == words;
        });
    }
    // Waits until something more than `count` utterances has been said, and
    // tells whether the first of the new ones is `words`.
    bool heard_after(size_t count, const std::string& words) {
        if (!pump_until([&] { return said().size() > count; })) return false;
        return said()[count] == words;
    }
    // The sound messages queued since the last call.
    std::vector<SoundMessage> sounds() {
        std::vector<SoundMessage> out;
        while (auto m = sound_queue->get_nowait()) out.push_back(std::move(*m));
        return out;
    }
    static bool is_boundary_tone(const SoundMessage& m) {
        const auto* s = std::get_if<msg::SOUND>(&m);
        return s && s->params.frequencies == std::vector<double>{800} && s->params.length_ms == 100 &&
               s->params.shape == 1 && !s->event;
    }

    // The opener's sequence: the title as blocking speech, and once it has
    // been spoken, `then` on the GUI thread.
    void open_with_title(const std::string& title, std::function<void()> then) {
        auto spoken = make_event();
        tts_queue->put(msg::SPEAK_BLOCKING{title, kNeutralPitchPeriod, spoken});
        std::thread([spoken, then = std::move(then)]() mutable {
            spoken->wait_for(5s);
            wxTheApp->CallAfter(std::move(then));
        }).detach();
    }

    // A key event sent to `target` as the toolkit would: key down, and
    // unless that was consumed, the character. True when the key down went
    // on (was not consumed).
    static bool press(wxWindow* target, int key, int modifiers = 0) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key;
        down.SetControlDown(modifiers & wxMOD_CONTROL);
        down.SetShiftDown(modifiers & wxMOD_SHIFT);
        down.SetEventObject(target);
        down.SetId(target->GetId());
        const bool consumed = target->GetEventHandler()->ProcessEvent(down);
        return !consumed;
    }
    // The window of a report list that has the keyboard focus and takes
    // its keys (the toolkit's list keeps one inside the control).
    static wxWindow* keys_window_of(wxListCtrl* list) {
        for (wxWindow* child : list->GetChildren())
            if (child->GetClassInfo()->IsKindOf(wxCLASSINFO(wxWindow)) &&
                wxString(child->GetClassInfo()->GetClassName()) == "wxListMainWindow")
                return child;
        return list;
    }
    // A real key press through the test's X server, once `focus` has the focus.
    static void real_key(wxTopLevelWindow* window, wxWindow* focus, int key, int modifiers = 0) {
        window->Raise();
        focus->SetFocus();
        pump_until([&] {
            wxWindow* f = wxWindow::FindFocus();
            return f && (f == focus || f->GetParent() == focus);
        });
        wxUIActionSimulator().Char(key, modifiers);
    }

    std::shared_ptr<TtsQueue> tts_queue = std::make_shared<TtsQueue>();
    EventPtr tts_interrupt_event = make_event();
    std::shared_ptr<SoundQueue> sound_queue = std::make_shared<SoundQueue>();
    std::shared_ptr<SpeechRecording> recording = std::make_shared<SpeechRecording>();
    std::unique_ptr<SpeechWorker> worker;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    DelayedCalls::ScopedVirtualTime virtual_time{clock};
    SpeakingFrame* parent = nullptr;
};

}  // namespace vontra::testing
