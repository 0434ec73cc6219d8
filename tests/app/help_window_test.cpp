// The shipped help opened on the real main window with Ctrl+F1, walked and
// read with real key presses (XTest), in Czech and in English.
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "dialogs/help_topics_dialog.h"
#include "dialogs/report_list.h"
#include "dialogs/text_viewer_dialog.h"
#include "lang/lang.h"
#include "support/modal_script.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::RunWhenReady;

// Each language gets its own window and help dialog. The dialogs are modal, so every step that
// needs an open dialog is armed first and runs while the key press that opens it is being pumped.
class HelpWindowTest : public testing::WindowTest {
protected:
    // Looks only at speech recorded since the last mark(), so a test marks before the key whose
    // announcement it wants to check.
    bool heard(const std::string& words) { return heard_since_mark(words); }
    // A real key, once `control` (in the top-level window `top`) has the
    // focus; without a window manager the test hands it over.
    static void key(wxTopLevelWindow* top, wxWindow* control, int code, int modifiers = 0) {
        top->Raise();
        control->SetFocus();
        // A composite control such as a list may give the focus to an inner window, so a focused
        // direct child counts too. If the focus never arrives, the assertion leaves this helper
        // before the key is sent.
        ASSERT_TRUE(pump_until([&] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus && (focus == control || focus->GetParent() == control);
        }));
        wxUIActionSimulator().Char(code, modifiers);
    }
    template <class T>
    static T* open_modal() {
        // The IsModal() check passes over a dialog that exists but is not running modally, for
        // instance one already dismissed but not yet deleted.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<T*>(window); dialog && dialog->IsModal()) return dialog;
        return nullptr;
    }
};

TEST_F(HelpWindowTest, CtrlF1OpensTheHelpOfTheLanguageToWalkAndRead) {
    for (const char* language : {"cs", "en"}) {
        SCOPED_TRACE(language);
        write_settings(std::string(R"({"language": ")") + language + R"(", "last_run_version": "1.8", "user_id": "u"})");
        lang::set_language(language);  // as the program does before it opens the window
        make_frame();
        settle();
        // The expected rows come from the same builder and language, so the test holds no topic
        // titles of its own.
        const std::vector<HelpItem> topics = build_help_topics(get_app_path("Help"), language);
        ASSERT_GE(topics.size(), 2u);
        // The walk expands the second topic and opens its first heading, so that topic must have
        // one.
        ASSERT_FALSE(topics[1].headings.empty());
        const auto spoken_row = [](const HelpItem& topic) {
            return topic.headings.empty() ? topic.label : topic.label + ", " + _("Expandable");
        };
        const std::string heading = topics[1].headings[0];
        // Armed before Ctrl+F1 is pressed, because the walk can only happen inside the dialog's
        // modal loop.
        RunWhenReady walk([] { return open_modal<HelpTopicsDialog>() != nullptr; },
                          [&] {
                              HelpTopicsDialog* help = open_modal<HelpTopicsDialog>();
                              wxWindow* list = help->item_list;
                              EXPECT_TRUE(heard(_("Help") + ". " + spoken_row(topics[0])));
                              mark();
                              key(help, list, WXK_DOWN);
                              EXPECT_TRUE(heard(spoken_row(topics[1])));
                              // Return on a topic with headings expands it. The first row below it
                              // reads the topic from its start, and the first heading comes one
                              // Down later.
                              key(help, list, WXK_RETURN);
                              EXPECT_TRUE(heard(_("Show from beginning")));
                              key(help, list, WXK_DOWN);
                              EXPECT_TRUE(heard(heading));
                              mark();
                              // The viewer reads from the heading on; Escape closes it.
                              RunWhenReady read([] { return open_modal<TextViewerDialog>() != nullptr; },
                                                [&] {
                                                    TextViewerDialog* viewer = open_modal<TextViewerDialog>();
                                                    EXPECT_EQ(viewer->GetTitle().utf8_string(), topics[1].label);
                                                    EXPECT_TRUE(heard(heading));
                                                    mark();
                                                    key(viewer, viewer->text_ctrl, WXK_ESCAPE);
                                                });
                              key(help, list, WXK_RETURN);
                              // The list gets its next key only after the viewer has closed, since
                              // the viewer is modal and would hold back the list.
                              ASSERT_TRUE(pump_until([&] { return read.ran() && !open_modal<TextViewerDialog>(); }));
                              EXPECT_TRUE(heard(heading)) << "the row again";
                              mark();
                              // The first Escape goes from the heading back to its topic row, and
                              // only the second closes the dialog.
                              key(help, list, WXK_ESCAPE);
                              EXPECT_TRUE(heard(spoken_row(topics[1])));
                              key(help, list, WXK_ESCAPE);
                          });
        mark();
        key(frame, frame->input_field, WXK_F1, wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return walk.ran() && !open_modal<HelpTopicsDialog>(); }));
        EXPECT_TRUE(heard(_("Interactive mode")));
        frame->Destroy();
        frame = nullptr;
        // A destroyed top-level window is deleted later, in idle time. Pumping and idling here
        // lets the old frame go before the next language builds its own.
        testing::pump_for(std::chrono::milliseconds(20));
        wxTheApp->ProcessIdle();
    }
    lang::set_language("cs");
}

}  // namespace
}  // namespace vontra
