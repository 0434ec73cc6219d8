// The text viewer in real windows: the spoken dialogs' fixture with a local
// web server that the viewer's relative addresses reach.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "dialogs/text_viewer_dialog.h"
#include "spoken_dialog_fixture.h"
#include "support/local_server_test.h"

namespace vontra::testing {

// The bytes of `raw` as the test server's "body_latin1" text: one character
// (U+0000 to U+00FF) a byte.
inline std::string latin1_text(std::string_view raw) {
    std::string out;
    for (const unsigned char c : raw) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

class TextViewerTest : public SpokenDialogTest {
protected:
    static void SetUpTestSuite() { prepare_network_tests(); }
    void SetUp() override {
        SpokenDialogTest::SetUp();
        use_program_folder_of(program_, server_);
    }
    void TearDown() override {
        for (auto& viewer : viewers_)
            if (viewer) viewer->Destroy();
        pump_for(20ms);
        forget_program_folder();
        SpokenDialogTest::TearDown();
    }

    struct Opening {
        std::optional<std::string> url = std::nullopt;
        std::optional<std::string> content = std::nullopt;
        std::optional<std::string> heading = std::nullopt;
        bool auto_read = false;
        const PronunciationMap* map = nullptr;
        std::string title = "Instructions";
    };
    // A viewer shown without a modal loop (its _close then destroys it).
    TextViewerDialog* open(const Opening& o) {
        auto* viewer = make(o);
        viewer->Show();
        return viewer;
    }
    TextViewerDialog* make(const Opening& o) {
        auto* viewer = new TextViewerDialog(parent, o.title, o.url, tts_queue, tts_interrupt_event, sound_queue, o.map,
                                            o.auto_read, o.content, o.heading);
        viewers_.emplace_back(viewer);
        return viewer;
    }
    // Runs `viewer` modally while `inside` runs in its modal loop; the
    // viewer's result (wxID_ABORT when `inside` had to end the loop).
    static int run_modal(TextViewerDialog* viewer, std::function<void()> inside) {
        wxTheApp->CallAfter([viewer, inside = std::move(inside)] {
            pump_until([&] { return viewer->IsShown(); });
            inside();
            pump_until([&] { return !viewer->IsModal(); }, 3s);
            if (viewer->IsModal()) viewer->EndModal(wxID_ABORT);
        });
        return viewer->ShowModal();
    }
    // Waits until the viewer made last has been deleted (after its Destroy).
    bool last_viewer_deleted() {
        return pump_until([&] {
            wxTheApp->ProcessIdle();
            return !viewers_.back();
        });
    }
    // The control's text.
    static std::string shown(const TextViewerDialog* viewer) { return viewer->text_ctrl->GetValue().utf8_string(); }
    // The Speak calls with words, not those that only cut.
    std::vector<SpeechRecording::Call> lines_spoken() const {
        std::vector<SpeechRecording::Call> out;
        for (const auto& call : recording->speaks())
            if (!call.text.empty()) out.push_back(call);
        return out;
    }
    // The paths the server was asked for.
    std::vector<std::string> requested_paths() const {
        std::vector<std::string> paths;
        for (const auto& r : server_.requests()) paths.push_back(r["path"]);
        return paths;
    }

    TempDir program_;
    TestHttpsServer server_;
    std::vector<wxWeakRef<TextViewerDialog>> viewers_;
};

// A viewer whose speech queue nobody drains: the test reads what was
// queued, and plays the speech worker's part itself where it needs to.
class QueuedViewerTest : public TextViewerTest {
protected:
    // A viewer showing `text`, once its first line has been queued (taken
    // off, with the sounds so far).
    TextViewerDialog* shown_with(const std::string& text, const PronunciationMap* map = nullptr) {
        auto* viewer = new TextViewerDialog(parent, "Instructions", std::nullopt, own_queue, tts_interrupt_event,
                                            sound_queue, map, false, text);
        viewers_.emplace_back(viewer);
        viewer->Show();
        pump_until([&] { return !own_queue->empty(); });
        while (own_queue->get_nowait()) {
        }
        sounds();
        return viewer;
    }

    std::shared_ptr<TtsQueue> own_queue = std::make_shared<TtsQueue>();
};

}  // namespace vontra::testing
