// The help browser: the topics and headings it takes from a help folder,
// and what the user hears walking them and reading one in the viewer.
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>

#include "dialogs/help_topics_dialog.h"
#include "dialogs/markdown_text.h"
#include "dialogs/report_list.h"
#include "dialogs/text_viewer_dialog.h"
#include "field_dialogs.h"
#include "lang/lang.h"
#include "lang/paths.h"
#include "spoken_dialog_fixture.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Makes the missing parent folders first, so a path below "index.md" turns index.md itself into a
// folder. Binary mode keeps CR LF and broken bytes as the test wrote them, and a second write to
// the same path replaces the content.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> labels_of(const std::vector<HelpItem>& items) {
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(item.label);
    return labels;
}

TEST(HelpTopics, TopicsComeFromTheIndexLinksOfTheLanguageOrOfCzech) {
    TempDir help;
    write(help.path() / "cs" / "index.md",
          "# Help\n[Intro](intro)\n[Keys\nand more](Keys.HTML) [Web](https://example.org) [Old](http://x)\n"
          "[Caps](HTTP://y) ![A picture](pic.png) [**Bold**](notes.txt)\n[Frag](keys.md#setup) [Page](sub/page.htm)\n");
    // Marks with nothing behind them take the next line that has text, so the bare "## " yields
    // "Play well". The third-level heading is not listed, and the second "Setup" stays as an entry
    // of its own.
    write(help.path() / "cs" / "Keys.md", "# Keys\n## Setup\n## \n\nPlay *well*\n### Deeper\n## Setup  \n");
    // Without a second-level heading the topic stays a plain "topic" and does not become
    // "expandable".
    write(help.path() / "cs" / "intro.md", "# Only\n### headings\n");
    write(help.path() / "de" / "index.md", "[Eins](eins.md)");
    // Creates index.md as a folder with a file in it, for the Spanish check below.
    write(help.path() / "es" / "index.md" / "a folder", "");
    const fs::path cs = help.path() / "cs";
    const std::vector<HelpItem> czech = build_help_topics(help.path(), "cs");
    // Order and labels follow the index: a label may hold a line break, and its markup stays, as
    // in "**Bold**". Most of these files do not exist, which shows that a topic is listed without
    // its file; it merely gets no headings.
    const std::vector<HelpItem> expected{
        {"Intro", "topic", (cs / "intro.md").string(), {}, std::nullopt, ""},
        {"Keys\nand more", "expandable", (cs / "Keys.md").string(), {"Setup", "Play well", "Setup"}, std::nullopt,
         ""},
        {"Caps", "topic", (cs / "HTTP://y.md").string(), {}, std::nullopt, ""},
        {"A picture", "topic", (cs / "pic.png.md").string(), {}, std::nullopt, ""},
        {"**Bold**", "topic", (cs / "notes.txt.md").string(), {}, std::nullopt, ""},
        {"Frag", "topic", (cs / "keys.md#setup.md").string(), {}, std::nullopt, ""},
        {"Page", "topic", (cs / "sub/page.htm.md").string(), {}, std::nullopt, ""},
    };
    EXPECT_EQ(czech, expected);
    // A language without an index, or no language code: the Czech topics,
    // their files in the Czech folder. A folder named index.md is no
    // missing index, but it cannot be read.
    for (const char* language : {"en", "../cs", ""}) EXPECT_EQ(build_help_topics(help.path(), language), czech);
    // The index exists here as a folder, so there is no fallback to Czech and the list is empty.
    EXPECT_TRUE(build_help_topics(help.path(), "es").empty());
    // The German index is used although eins.md was never written.
    EXPECT_EQ(labels_of(build_help_topics(help.path(), "de")), (std::vector<std::string>{"Eins"}));
}

TEST(HelpTopics, AnIndexThatCannotBeReadGivesNoTopics) {
    TempDir help;
    EXPECT_TRUE(build_help_topics(help.path(), "cs").empty()) << "no index";
    // 0xC3 opens a two-byte UTF-8 sequence and "(" cannot continue it. The good link before it is
    // lost too, because the index is refused as a whole.
    write(help.path() / "cs" / "index.md", "[A](a.md) \xC3(");
    EXPECT_TRUE(build_help_topics(help.path(), "cs").empty()) << "not UTF-8";
    // The closing bracket of the target is missing, so nothing here counts as a link.
    write(help.path() / "cs" / "index.md", "no links, [only](brackets");
    EXPECT_TRUE(build_help_topics(help.path(), "cs").empty());
}

TEST(HelpTopics, HeadingsAreFoundOverLineEndsAndWithoutMarkup) {
    TempDir dir;
    // White space after the marks may run over line ends, so "##" followed by an empty line finds
    // "Next line". Marks need white space behind them and must start the line. One invalid byte
    // anywhere gives no headings at all, even with a good "## ok" before it.
    const struct {
        std::string text;
        std::vector<std::string> headings;
    } cases[] = {
        {"## One\r\n## Two \t\r\n", {"One", "Two"}},
        {"##\n\n  Next line\n", {"Next line"}},
        {"## `PRINT` and **bold** [link](x)\n", {"PRINT and bold link"}},
        {"##No blank\n#  ## Not at the start\n### Third\n", {}},
        {"text\n## Last", {"Last"}},
        {"## ok\n\xFF", {}},
    };
    for (const auto& c : cases) {
        write(dir.path() / "t.md", c.text);
        EXPECT_EQ(_get_h2_headings(dir.file("t.md")), c.headings) << c.text;
    }
    EXPECT_TRUE(_get_h2_headings(dir.file("missing.md")).empty());
    EXPECT_TRUE(_get_h2_headings(dir.path().string()).empty()) << "a folder";
}

// The dialog over a help folder of the test's own; its speech queue is the
// test's, so that each message is seen as it is queued.
class HelpBrowserTest : public SpokenDialogTest {
protected:
    // A skip in the base class only leaves the base SetUp, so it has to be asked for here before
    // going on. The program folder must be set before a dialog is made, since the dialog finds its
    // topics through it.
    void SetUp() override {
        SpokenDialogTest::SetUp();
        if (IsSkipped()) return;
        set_app_dir(program.path());
        // missing.md is never written, so its topic is listed but cannot be read.
        write(help("index.md"), "[Introduction](introduction.md)\n[Keys](keys.md)\n[Missing](missing.md)\n");
        write(help("introduction.md"), "# Introduction\nHello there.\n");
        write(help("keys.md"), "# Keys\nThe keys.\n## Setup\nFirst setup.\n## Play\nPlaying.\n## Setup\nAgain.\n");
    }
    // The program folder is global state; clearing it keeps later tests from looking in a
    // temporary folder that is gone.
    void TearDown() override {
        set_app_dir({});
        SpokenDialogTest::TearDown();
    }
    fs::path help(const std::string& name) const { return program.path() / "Help" / "cs" / name; }

    // Runs the browser modally with `steps` inside its loop.
    int browse(const std::function<void(HelpTopicsDialog&)>& steps) {
        HelpTopicsDialog dialog(parent, queue, sound_queue, tts_interrupt_event);
        // The helpers below reach the dialog through this pointer. It refers to a local object, so
        // it holds only while browse() runs and is cleared before the return.
        dialog_ = &dialog;
        const int result = run_modal(dialog, [&] {
            // The steps start only when the dialog is shown and its first message is queued. A
            // failed ASSERT leaves just this lambda, so the steps are then skipped.
            ASSERT_TRUE(pump_until([&] { return dialog.IsShown() && !queue->empty(); }));
            steps(dialog);
        });
        dialog_ = nullptr;
        return result;
    }
    // A real key in the list.
    void key(int code, int modifiers = 0) { real_key(dialog_, dialog_->item_list, code, modifiers); }
    // Waits for the next speech message; its trace line.
    std::string next_speech() {
        std::vector<std::string> trace;
        // speech_trace takes out the messages it reports, so each call sees only new ones. Just
        // the first line is returned and others taken with it are dropped; after a timeout the
        // result is "(nothing)", which fails the comparison instead of reading an empty vector.
        pump_until([&] {
            trace = speech_trace(*queue);
            return !trace.empty();
        });
        return trace.empty() ? "(nothing)" : trace.front();
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& row : dialog_->item_list->rows()) out.push_back(row.utf8_string());
        return out;
    }
    // Gives the row counted from 0, or -1 when no row is selected.
    long selected() const {
        return dialog_->item_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    }
    // The viewer open over the browser, if any.
    static TextViewerDialog* open_viewer() {
        // Asking for IsModal passes over a viewer that has ended but is still in the window list.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* viewer = dynamic_cast<TextViewerDialog*>(window); viewer && viewer->IsModal()) return viewer;
        return nullptr;
    }
    // Enter on the selected row opens the viewer; `inside` runs in it, and
    // Escape closes it.
    void read_in_viewer(const std::function<void(TextViewerDialog&)>& inside) {
        // These steps must be waiting before Enter is sent, because the viewer runs a modal loop
        // of its own and they have to run inside it.
        RunWhenReady steps([] { return open_viewer() != nullptr; },
                           [&] {
                               TextViewerDialog* viewer = open_viewer();
                               inside(*viewer);
                               // The Escape goes straight to the handler of the text control,
                               // without a real key press.
                               wxKeyEvent escape(wxEVT_KEY_DOWN);
                               escape.m_keyCode = WXK_ESCAPE;
                               viewer->text_ctrl->GetEventHandler()->ProcessEvent(escape);
                           });
        key(WXK_RETURN);
        // Both conditions are needed: before the viewer opens there is no open viewer either, so
        // that check alone would pass too early.
        ASSERT_TRUE(pump_until([&] { return steps.ran() && !open_viewer(); }));
    }

    TempDir program;
    std::shared_ptr<TtsQueue> queue = std::make_shared<TtsQueue>();
    // Null outside browse(), so key(), rows() and selected() may be used only in its steps.
    HelpTopicsDialog* dialog_ = nullptr;
};

TEST_F(HelpBrowserTest, WalkingTheTopicsAndAHeadingLevelByEar) {
    const int result = browse([&](HelpTopicsDialog& dialog) {
        EXPECT_EQ(next_speech(), "PURGE Help. Introduction");
        EXPECT_EQ(dialog.GetTitle(), "Help");
        EXPECT_EQ(rows(), (std::vector<std::string>{"Introduction", "Keys", "Missing"}));

        // The ends: the tone at once, the row 150 ms later.
        key(WXK_UP);
        ASSERT_TRUE(pump_until([&] { return !sound_queue->empty(); }));
        EXPECT_TRUE(is_boundary_tone(sounds().at(0)));
        // The clock moves only by hand. At 149 ms, with events handled for a short real time,
        // nothing may be said yet; the one millisecond that follows makes the row due.
        clock->advance(149ms);
        pump_for(20ms);
        EXPECT_TRUE(queue->empty());
        clock->advance(1ms);
        EXPECT_EQ(next_speech(), "PURGE Introduction");
        key(WXK_DOWN);
        // keys.md has second-level headings, so its kind is spoken after the label; a plain topic
        // is announced by its label alone.
        EXPECT_EQ(next_speech(), "PURGE Keys, Expandable");
        key(WXK_DOWN);
        EXPECT_EQ(next_speech(), "PURGE Missing");
        key(WXK_DOWN);
        ASSERT_TRUE(pump_until([&] { return !sound_queue->empty(); }));
        clock->advance(150ms);
        EXPECT_EQ(next_speech(), "PURGE Missing");
        EXPECT_EQ(selected(), 2) << "the selection stays";
        key(WXK_UP);
        EXPECT_EQ(next_speech(), "PURGE Keys, Expandable");

        // Into "Keys" and back.
        key(WXK_RETURN);
        EXPECT_EQ(next_speech(), "PURGE Show from beginning");
        EXPECT_EQ(dialog.GetTitle(), "Keys");
        // The first row is added in front of the headings, so the headings start at row 1. Both
        // "Setup" rows remain.
        EXPECT_EQ(rows(), (std::vector<std::string>{"Show from beginning", "Setup", "Play", "Setup"}));
        EXPECT_EQ(selected(), 0);
        key(WXK_DOWN);
        EXPECT_EQ(next_speech(), "PURGE Setup");
        // Inside a topic Escape goes up one level and selects the row it came from; only at the
        // top level does it end the dialog, as the last key of this test shows.
        key(WXK_ESCAPE);
        EXPECT_EQ(next_speech(), "PURGE Keys, Expandable");
        EXPECT_EQ(dialog.GetTitle(), "Help");
        EXPECT_EQ(selected(), 1);
        EXPECT_TRUE(dialog.navigation_stack.empty());

        // Ctrl alone cuts speech at once; other keys say nothing.
        EXPECT_TRUE(press(keys_window_of(dialog.item_list), WXK_CONTROL));
        // Exactly one message: the row is not spoken again after the cut.
        EXPECT_EQ(speech_trace(*queue), (std::vector<std::string>{"INTERRUPT"}));
        EXPECT_TRUE(press(keys_window_of(dialog.item_list), 'X'));
        EXPECT_TRUE(speech_trace(*queue).empty());

        key(WXK_ESCAPE);
        // A real key arrives through the event loop, so the end of the dialog has to be waited
        // for.
        EXPECT_TRUE(pump_until([&] { return !dialog.IsModal(); }));
    });
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(HelpBrowserTest, AHeadingIsReadFromItsLineAndSpokenAgainAfterTheViewer) {
    browse([&](HelpTopicsDialog& dialog) {
        next_speech();
        key(WXK_DOWN);
        next_speech();
        key(WXK_RETURN);
        next_speech();
        for (const long row : {1L, 3L}) {  // "Setup" twice: both start at the first
            // Walks down row by row and takes each message on the way. The first round goes from
            // row 0 to 1, the second from 1 over "Play" to 3.
            while (selected() < row) {
                key(WXK_DOWN);
                const std::string said = next_speech();
                EXPECT_EQ(said, "PURGE " + rows()[static_cast<std::size_t>(selected())]);
            }
            read_in_viewer([&](TextViewerDialog& viewer) {
                EXPECT_EQ(viewer.GetTitle(), "Keys");
                EXPECT_EQ(viewer.GetParent(), &dialog);
                EXPECT_EQ(next_speech(), "WITH_HANDLE Setup") << "reading from the heading";
                long column = 0, line = 0;
                viewer.text_ctrl->PositionToXY(viewer.text_ctrl->GetInsertionPoint(), &column, &line);
                EXPECT_EQ(line, 2);
            });
            // Drops what was queued up to the closing of the viewer, so the empty queue checked
            // below proves that the row is not repeated before 100 ms have passed.
            speech_trace(*queue);
            EXPECT_EQ(wxWindow::FindFocus(), keys_window_of(dialog.item_list)) << "the list has the focus again";
            clock->advance(99ms);
            pump_for(20ms);
            EXPECT_TRUE(queue->empty());
            clock->advance(1ms);
            EXPECT_EQ(next_speech(), "PURGE Setup");
        }
        // "Show from beginning" reads the topic from its first line.
        key(WXK_UP);
        next_speech();
        key(WXK_UP);
        next_speech();
        key(WXK_UP);
        next_speech();
        // Three steps up lead from row 3 to row 0. The first line is spoken without its heading
        // mark.
        read_in_viewer([&](TextViewerDialog&) { EXPECT_EQ(next_speech(), "WITH_HANDLE Keys"); });
    });
}

TEST_F(HelpBrowserTest, AMissingTopicFileReadsOutTheError) {
    browse([&](HelpTopicsDialog& dialog) {
        next_speech();
        key(WXK_DOWN);
        next_speech();
        key(WXK_DOWN);
        EXPECT_EQ(next_speech(), "PURGE Missing");
        read_in_viewer([&](TextViewerDialog& viewer) {
            EXPECT_EQ(viewer.GetTitle(), "Missing");
            // The error takes the place of the topic's text and is read like any other text, with
            // the full path of the file in it.
            EXPECT_EQ(next_speech(), "WITH_HANDLE " + _f("Could not load help file: %s", help("missing.md").string()));
        });
        // A topic without headings opens no level of its own, so the browser is still at the top
        // after the viewer.
        EXPECT_EQ(dialog.GetTitle(), "Help");
    });
}

TEST_F(HelpBrowserTest, WithoutTopicsOnlyTheTitleAndTheToneAreHeard) {
    // Replaces the index from SetUp before the dialog is made, so the dialog starts with an empty
    // list.
    write(help("index.md"), "No topics here.\n");
    const int result = browse([&](HelpTopicsDialog& dialog) {
        EXPECT_EQ(next_speech(), "PURGE Help");
        wxWindow* list = keys_window_of(dialog.item_list);
        // press() gives true when the key is left to the toolkit and false when the dialog has
        // handled it. In the empty list Up passes through, while Down counts as an end and plays
        // the tone.
        EXPECT_TRUE(press(list, WXK_UP)) << "Up goes on";
        EXPECT_FALSE(press(list, WXK_DOWN));
        EXPECT_TRUE(is_boundary_tone(sounds().at(0)));
        clock->advance(150ms);
        // The delayed repeat still comes after 150 ms, with empty text because there is no row to
        // name.
        EXPECT_EQ(next_speech(), "PURGE ");
        EXPECT_FALSE(press(list, WXK_ESCAPE));
    });
    EXPECT_EQ(result, wxID_CANCEL);
}

TEST_F(HelpBrowserTest, ARespeakThatComesDueAfterTheDialogEndedSaysNothing) {
    browse([&](HelpTopicsDialog& dialog) {
        next_speech();
        wxWindow* list = keys_window_of(dialog.item_list);
        // Up on the first row starts the 150 ms wait for the repeat; Escape then ends the dialog
        // before it is due. The dialog object still exists inside browse(), so the repeat could
        // still reach the queue.
        EXPECT_FALSE(press(list, WXK_UP));
        EXPECT_FALSE(press(list, WXK_ESCAPE));
        EXPECT_FALSE(dialog.IsModal());
        clock->advance(150ms);
        pump_for(20ms);
        EXPECT_TRUE(queue->empty());
    });
}

}  // namespace
