// The text viewer's window, its given and fetched texts, the first speech
// and its closing.
#include <wx/button.h>

#include "text_viewer_fixture.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

TEST_F(TextViewerTest, WindowLayoutAndAGivenTextShownWithoutFetching) {
    TextViewerDialog* viewer = open({.url = "notes.txt", .content = "First line\nSecond line"});
    EXPECT_EQ(viewer->GetTitle(), "Instructions");
    EXPECT_EQ(viewer->GetSize(), wxSize(700, 500));
    // HasFlag looks at one style bit at a time, so a missing style is reported by its own number
    // through the streamed value.
    for (long style : {wxTE_MULTILINE, wxTE_READONLY, wxHSCROLL})
        EXPECT_TRUE(viewer->text_ctrl->HasFlag(style)) << style;
    EXPECT_EQ(viewer->close_button->GetLabel(), "Close");
    ASSERT_TRUE(heard("First line"));
    EXPECT_EQ(shown(viewer), "First line\nSecond line");
    EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), viewer->text_ctrl);
    // The list is compared whole, so this also proves that the second line stays unspoken and that
    // the first is not said twice.
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"First line"}));
    EXPECT_TRUE(requested_paths().empty()) << "a given text is never fetched";
}

TEST_F(TextViewerTest, TheFirstLineOfAGivenTextIsSpokenOrBlank) {
    const struct {
        std::string content;
        std::string first;
    } cases[] = {
        {"", "Blank"},
        {" \t\n\nNext", "Blank"},
        {"  indented, blanks kept\nmore", "  indented, blanks kept"},
        {"\xEF\xBB\xBF\nmore", "\xEF\xBB\xBF"},  // a byte-order mark is not white space
    };
    for (const auto& c : cases) {
        // The log of spoken texts grows through the loop, so its length before opening marks where
        // this case's speech begins.
        const size_t before = said().size();
        open({.content = c.content});
        ASSERT_TRUE(heard_after(before, c.first)) << c.content;
        // A wrong second utterance would arrive a little later than the first; without this wait
        // the count below could be taken too early to notice it.
        pump_for(30ms);
        EXPECT_EQ(said().size(), before + 1) << c.content;
    }
}

TEST_F(TextViewerTest, FetchedTextsAreDecodedAndTheirFirstLineSpoken) {
    // The lengths are given because the text is full of zero bytes, at which a plain C string
    // would end. The 20 bytes are ten two-byte units, low byte first: 0x1B 0x01 is U+011B, which
    // the expected UTF-8 text holds as C4 9B.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("A\0h\0o\0j\0\r\0\n\0S\0v\0\x1B\x01t\0", 20);
    const struct {
        std::string name;
        std::string body;  // bytes
        // What the control must show, in UTF-8: CR LF and a lone CR both become one \n, and the
        // byte-order mark of the UTF-16 file stays as the first character. Some literals are split
        // because a letter such as E right after a hex escape would be read as part of it.
        std::string text;
    } cases[] = {
        {"utf8.txt", "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD\r\nk\xC5\xAF\xC5\x88",
         "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD\nk\xC5\xAF\xC5\x88"},
        {"utf16.txt", utf16,
         "\xEF\xBB\xBF"
         "Ahoj\nSv\xC4\x9Bt"},
        // The vintage machine's own file: Kamenický, CR line ends, 0x1A filler.
        {"kamenicky.txt",
         "\x80"
         "ERN\x9E\rDRUH\x9E\r\x1A\x1A",
         "\xC4\x8C"
         "ERN\xC5\x98\nDRUH\xC5\x98\n"},
    };
    nlohmann::json routes = nlohmann::json::object();
    for (const auto& c : cases)
        routes["/vontra/interpreter/programs/" + c.name] = {{"body_latin1", latin1_text(c.body)}};
    server_.set_routes(routes);
    for (const auto& c : cases) {
        const size_t before = said().size();
        TextViewerDialog* viewer = open({.url = c.name});
        // For the UTF-16 file this is the byte-order mark followed by "Ahoj", so the mark is
        // expected in the speech as well.
        const std::string first = c.text.substr(0, c.text.find('\n'));
        ASSERT_TRUE(heard_after(before, first)) << c.name;
        EXPECT_EQ(shown(viewer), c.text) << c.name;
    }
}

TEST_F(TextViewerTest, AddressesAreAbsoluteInAnyCaseOrRelativeToTheProgramFolder) {
    server_.set_routes({
        {"/Upper/Case.TXT", {{"body", "upper"}}},
        {"/vontra/interpreter/programs/name.txt", {{"body", "name"}}},
        {"/vontra/interpreter/programs/", {{"body", "folder"}}},
        {"/vontra/interpreter/programs/my%20notes.txt", {{"body", "blank inside"}}},
    });
    // Replaces the five letters of "https" and leaves the rest as it was, since the path has
    // capitals of its own that must reach the server unchanged.
    const std::string https_in_capitals = "HTTPS" + server_.url("/Upper/Case.TXT").substr(5);
    const struct {
        // No address and an empty one are separate cases with the same result, the program folder
        // itself. Among the others, leading slashes are dropped, white space is cut from both
        // ends, and a blank inside is sent as %20.
        std::optional<std::string> url;
        std::string path;
        std::string first;
    } cases[] = {
        {https_in_capitals, "/Upper/Case.TXT", "upper"},
        {"//name.txt", "/vontra/interpreter/programs/name.txt", "name"},
        {"", "/vontra/interpreter/programs/", "folder"},
        {std::nullopt, "/vontra/interpreter/programs/", "folder"},
        {" \tmy notes.txt\r\n", "/vontra/interpreter/programs/my%20notes.txt", "blank inside"},
    };
    for (const auto& c : cases) {
        // Forgets the requests of the case before, so the comparison below also proves that this
        // opening made exactly one request.
        server_.clear_requests();
        const size_t before = said().size();
        open({.url = c.url});
        ASSERT_TRUE(heard_after(before, c.first)) << c.path;
        EXPECT_EQ(requested_paths(), std::vector<std::string>{c.path});
    }
}

TEST_F(TextViewerTest, PlainHttpIsFetchedToo) {
    // This server is separate from the fixture's server_, so the viewer has to follow the full
    // address, scheme included, to get the text.
    TestHttpsServer plain({.plain = true});
    plain.set_routes({{"/text.txt", {{"body", "over plain http"}}}});
    open({.url = plain.url("/text.txt")});
    EXPECT_TRUE(heard("over plain http"));
}

TEST_F(TextViewerTest, AFailedFetchBecomesTheTextAndIsSpoken) {
    // The limit must stay well below the delay of the slow route, or "late" would arrive as a
    // normal text and the time-out message would not appear.
    https::ScopedTimeout short_timeout(https::Purpose::text, 300ms);
    server_.set_routes({{"/vontra/interpreter/programs/slow.txt", {{"delay", 3}, {"body", "late"}}}});
    const struct {
        std::string url;
        // Each message is a single line, so the same string serves as the first line spoken and as
        // the whole text shown. The connection error names the host without its port.
        std::string text;
    } cases[] = {
        {"missing.txt", "Error loading file: HTTP status 404 Not Found"},
        {"https://127.0.0.1:1/x.txt", "Error loading file: Cannot connect to the server 127.0.0.1"},
        {"slow.txt", "Error loading file: The server 127.0.0.1 did not answer in time"},
    };
    for (const auto& c : cases) {
        const size_t before = said().size();
        TextViewerDialog* viewer = open({.url = c.url});
        ASSERT_TRUE(heard_after(before, c.text)) << c.url;
        EXPECT_EQ(shown(viewer), c.text);
    }
}

TEST_F(TextViewerTest, TheSearchHeadingPlacesTheCaretAtItsFirstLine) {
    const std::string text = "Intro\nSetup\nMore\nSetup\n Setup\nEnd";
    const struct {
        std::optional<std::string> heading;
        long line;  // where the caret starts
    } cases[] = {
        {"More", 2}, {"Setup", 1}, {"Nothing", 0}, {"setup", 0}, {"Setup ", 0}, {"", 0}, {std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const size_t before = said().size();
        TextViewerDialog* viewer = open({.content = text, .heading = c.heading});
        // The heading moves the caret but not the speech: without auto_read the first line of the
        // text is still what is spoken.
        ASSERT_TRUE(heard_after(before, "Intro")) << c.heading.value_or("(none)");
        // Column 0 of the expected line; for "More" that is position 12, after two lines of five
        // letters and a line end each.
        EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), viewer->text_ctrl->XYToPosition(0, c.line))
            << c.heading.value_or("(none)");
    }
}

TEST_F(TextViewerTest, AViewerClosedDuringASlowFetchShowsAndSaysNothingAfterwards) {
    server_.set_routes({{"/vontra/interpreter/programs/slow.txt", {{"delay", 0.4}, {"body", "too late"}}}});
    // Destroyed at once (no modal loop), and kept after its modal loop ended.
    {
        TextViewerDialog* viewer = open({.url = "slow.txt"});
        // Waits until the request has reached the server, so that the viewer is closed in the
        // middle of the fetch and not before it began.
        ASSERT_TRUE(pump_until([&] { return !server_.requests().empty(); }));
        viewer->_close();
        EXPECT_TRUE(last_viewer_deleted());
    }
    // Destroyed before its loading ran: nothing is fetched at all.
    server_.clear_requests();
    make({.url = "slow.txt"})->Destroy();
    // Gives a loading step that was still queued the chance to run and betray itself by a request.
    pump_for(100ms);
    EXPECT_TRUE(requested_paths().empty());

    TextViewerDialog* kept = make({.url = "slow.txt"});
    EXPECT_EQ(run_modal(kept,
                        [&] {
                            // Runs inside the modal loop. _close then ends that loop with
                            // wxID_CANCEL but leaves the window alive, which is why `kept` can
                            // still be read below.
                            pump_until([&] { return !server_.requests().empty(); });
                            kept->_close();
                        }),
              wxID_CANCEL);
    pump_for(800ms);  // past the server's answer
    EXPECT_EQ(shown(kept), "");
    // Nothing was cleared from the speech log, so this covers all three viewers of the test.
    EXPECT_TRUE(said_when_quiet().empty());
}

TEST_F(TextViewerTest, TheViewerClosesWithItsButtonEscapeAndItsCloseBox) {
    server_.set_routes({{"/vontra/interpreter/programs/help.txt", {{"body", "Fetched text\nline two"}}}});
    const struct {
        const char* how;
        Opening opening;
        std::string first;
        std::function<void(TextViewerDialog*)> close;
    } cases[] = {
        {"button",
         {.url = "help.txt"},
         "Fetched text",
         [](TextViewerDialog* v) {
             wxUIActionSimulator sim;
             // The simulated click goes to whatever window lies at that point of the screen, so
             // the viewer has to be on top first.
             v->Raise();
             sim.MouseMove(v->close_button->GetScreenRect().GetPosition() + wxPoint(5, 5));
             sim.MouseClick();
         }},
        {"Escape",
         {.content = "Given text"},
         "Given text",
         [](TextViewerDialog* v) { real_key(v, v->text_ctrl, WXK_ESCAPE); }},
        {"close box", {.url = "help.txt"}, "Fetched text", [](TextViewerDialog* v) { v->Close(); }},
    };
    for (const auto& c : cases) {
        const size_t before = said().size();
        TextViewerDialog* viewer = make(c.opening);
        const int result = run_modal(viewer, [&] {
            // Closes the viewer after its first line was heard; closing sooner could cancel the
            // fetch and leave nothing for the speech check below.
            heard_after(before, c.first);
            c.close(viewer);
        });
        EXPECT_EQ(result, wxID_CANCEL) << c.how;
        EXPECT_EQ(said()[before], c.first) << c.how;
        // Ending the modal loop does not delete the dialog, so the test does. Destroy puts the
        // deletion off, and the short pump after it lets it happen before the next case opens a
        // viewer.
        viewer->Destroy();
        pump_for(20ms);
    }
}

}  // namespace
