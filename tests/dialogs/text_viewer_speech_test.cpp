// What the text viewer says and plays at the caret, for selections, and
// while it reads the text aloud.
#include "text_viewer_fixture.h"

using namespace vontra;
using namespace vontra::testing;
using namespace std::chrono_literals;

namespace {

// The test reads each message and plays the speech worker's part itself.
class ViewerMessagesTest : public QueuedViewerTest {
protected:
    // Empties the queue without waiting and hands the messages over by move, so their callbacks
    // can be called, or kept, by the test. A second call returns only what was queued in between.
    std::vector<SpeechMessage> take() {
        std::vector<SpeechMessage> out;
        while (auto m = own_queue->get_nowait()) out.push_back(std::move(*m));
        return out;
    }
    // The texts of the SPEAK_PURGE messages queued since the last look.
    std::vector<std::string> purged() {
        std::vector<std::string> texts;
        // take() removes messages of every kind, and those that are not SPEAK_PURGE are lost here.
        // A test that needs the callbacks of a SPEAK_PURGE_WITH_HANDLE has to call take() itself.
        for (auto& m : take())
            if (auto* p = std::get_if<msg::SPEAK_PURGE>(&m)) texts.push_back(p->text.payload);
        return texts;
    }
    // The sound messages queued since the last look, by name.
    std::vector<std::string> cues() {
        std::vector<std::string> names;
        for (const auto& m : sounds()) {
            if (const auto* c = std::get_if<msg::CLICK>(&m)) {
                names.push_back("click " + std::to_string(c->number));
            } else if (const auto* s = std::get_if<msg::SOUND>(&m)) {
                // All three parameters have to match. A line-end sound with a wrong pitch, length
                // or shape comes out as "tone" and fails the comparison by name.
                names.push_back(s->params.frequencies == std::vector<double>{123, 155, 185} &&
                                        s->params.length_ms == 150 && s->params.shape == 2
                                    ? "newline"
                                    : "tone");
            }
        }
        return names;
    }
};

// The position of the first `what` in `text`, in characters.
long at(const std::u32string& text, const std::u32string& what) { return static_cast<long>(text.find(what)); }

TEST_F(ViewerMessagesTest, AnnouncementsAtTheCaret) {
    // Held as UTF-32 so that an index equals a position in the control. The comma is at index 3
    // here but at byte 5 of the UTF-8 text, because two letters before it take two bytes each.
    const std::u32string text = U"Žár, next_one a\n\n \t \nčaj3 x";
    const long end = static_cast<long>(text.size());
    // The entries tell the two announcements apart: "a" is said as "letter a" when read as a
    // character, but as plain "a" when it is a one-letter word. The comma and the underscore are
    // read by name in the word announcement too.
    const PronunciationMap map{{",", "comma"}, {"a", "letter a"}, {"_", "underscore"}, {"Ž", "capital zh"}};
    const PronunciationMap with_blank{{" ", "blank"}};
    TextViewerDialog* viewer = shown_with(
        "\xC5\xBD\xC3\xA1r, next_one a\n\n \t \n\xC4\x8D"
        "aj3 x",
        &map);
    // Shows that an entry for the blank changes the character announcement to "blank", while the
    // word announcement goes on saying "space".
    TextViewerDialog* blank_named = shown_with("a b", &with_blank);
    using Announce = void (TextViewerDialog::*)();
    // Pointers to the methods let one table drive all three announcements on either viewer.
    const Announce chr = &TextViewerDialog::_announce_char, word = &TextViewerDialog::_announce_word,
                   line = &TextViewerDialog::_announce_line;
    const struct {
        const char* what;
        TextViewerDialog* viewer;
        long caret;
        Announce announce;
        // An empty list is an expectation as well: a case that plays a sound must say nothing, and
        // a case that speaks must play nothing.
        std::vector<std::string> speech;
        std::vector<std::string> sounds;
    } cases[] = {
        {"char at the end", viewer, end, chr, {}, {"click 2", "click 2"}},
        {"word at the end", viewer, end, word, {}, {"click 2", "click 2"}},
        {"char at a line end", viewer, at(text, U"\n"), chr, {}, {"newline"}},
        {"word at a line end", viewer, at(text, U"\n"), word, {}, {"newline"}},
        {"char on a comma", viewer, at(text, U","), chr, {"comma"}, {}},
        {"word on a comma", viewer, at(text, U","), word, {"comma"}, {}},
        {"char on a mapped letter", viewer, 0, chr, {"capital zh"}, {}},
        {"word before a comma", viewer, 0, word, {"\xC5\xBD\xC3\xA1r"}, {}},
        {"word before an underscore", viewer, at(text, U"next"), word, {"next"}, {}},
        {"word on an underscore", viewer, at(text, U"_"), word, {"underscore"}, {}},
        {"one-letter word, not mapped", viewer, at(text, U" a\n") + 1, word, {"a"}, {}},
        {"one letter as a character, mapped", viewer, at(text, U" a\n") + 1, chr, {"letter a"}, {}},
        {"word of letters and digits",
         viewer,
         at(text, U"čaj"),
         word,
         {"\xC4\x8D"
          "aj3"},
         {}},
        {"char on a blank without entry", viewer, at(text, U" "), chr, {" "}, {}},
        {"word on a blank", viewer, at(text, U" "), word, {"space"}, {}},
        {"word on a tab", viewer, at(text, U"\t"), word, {"space"}, {}},
        {"char on a blank with entry", blank_named, 1, chr, {"blank"}, {}},
        {"word on a blank with entry", blank_named, 1, word, {"space"}, {}},
        {"line", viewer, at(text, U"next"), line, {"\xC5\xBD\xC3\xA1r, next_one a"}, {}},
        {"empty line", viewer, at(text, U"\n\n") + 1, line, {"Blank"}, {}},
        {"line of blanks and a tab", viewer, at(text, U" \t"), line, {"Blank"}, {}},
        {"last line at the end",
         viewer,
         end,
         line,
         {"\xC4\x8D"
          "aj3 x"},
         {}},
    };
    for (const auto& c : cases) {
        // The caret is set anew for every case, so the cases do not depend on their order.
        c.viewer->text_ctrl->SetInsertionPoint(c.caret);
        (c.viewer->*c.announce)();
        EXPECT_EQ(purged(), c.speech) << c.what;
        EXPECT_EQ(cues(), c.sounds) << c.what;
    }
}

TEST_F(ViewerMessagesTest, TheViewersTextIsTheControlsOwnInItsPositions) {
    TextViewerDialog* viewer = shown_with("\xC5\xBD\xC3\xA1r\n\xF0\x9F\x98\x80 x\ny");
    const long last = viewer->text_ctrl->GetLastPosition();
    // Four positions for the first line with its end, four for the second and one for "y". The
    // emoji counts as one position, though it takes four bytes in UTF-8 and two units in UTF-16.
    EXPECT_EQ(last, 9);
    for (long from = 0; from <= last; ++from) {
        viewer->text_ctrl->SetSelection(from, last);
        // Puts the viewer back to "nothing selected", so each range is announced as a new
        // selection. Without this, moving the start from 0 to 1 would be taken as a change and
        // spoken as a piece no longer selected.
        viewer->last_selection_from = viewer->last_selection_to = -1;
        viewer->_handle_selection_change();
        const std::string piece = viewer->text_ctrl->GetRange(from, last).utf8_string();
        // A range from the last position to itself is empty and must stay silent. The others are
        // at most 9 characters, short enough to be read in full.
        const std::vector<std::string> expected =
            from == last ? std::vector<std::string>{} : std::vector<std::string>{piece + " selected."};
        EXPECT_EQ(purged(), expected) << from;
    }
}

TEST_F(ViewerMessagesTest, SelectionChangesAreSpokenByWhatChanged) {
    std::string text = "ab, ";
    for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
    const std::u32string chars(text.begin(), text.end());
    // The piece from `from` up to but not including `to`. Bytes can stand for positions because
    // this text is plain ASCII.
    const auto piece = [&](long from, long to) { return text.substr(from, to - from); };
    const PronunciationMap map{{"a", "letter a"}, {",", "comma"}};
    TextViewerDialog* viewer = shown_with(text, &map);
    const struct {
        const char* what;
        // The steps depend on their order, as each is compared with the selection left by the one
        // before: from 0-1 to 0-2 only the added "b" is spoken. The limit of 100 characters holds
        // for a new selection alone; growing from 2 to 150 reads all 148 added characters, and
        // unselecting 101 reads them too.
        long from, to;  // the selection now
        std::string speech;
    } steps[] = {
        {"Shift+Right from nothing", 0, 1, "letter a selected."},
        {"grows by one", 0, 2, "b selected."},
        {"grows by a long piece", 0, 150, piece(2, 150) + " selected."},
        {"shrinks by one", 0, 149, piece(149, 150) + " not selected."},
        {"shrinks at the front", 1, 149, "letter a not selected."},
        {"the same selection", 1, 149, ""},
        {"back to nothing", 1, 1, piece(1, 149) + " unselected."},
        {"first selection of 100", 0, 100, piece(0, 100) + " selected."},
        {"gone", 0, 0, piece(0, 100) + " unselected."},
        {"first selection of 101", 0, 101, "101 characters selected."},
        {"gone again", 101, 101, piece(0, 101) + " unselected."},
        {"one character back to the anchor", 2, 3, "comma selected."},
        {"to the anchor", 2, 2, "comma unselected."},
        {"nothing to unselect", 2, 2, ""},
        {"a new selection", 5, 20, piece(5, 20) + " selected."},
        {"flipped over its anchor: only the front rule speaks", 2, 5, piece(2, 5) + " selected."},
    };
    for (const auto& s : steps) {
        // Puts the new selection in the control first; _handle_selection_change then compares it
        // with last_selection_from and last_selection_to. In the last step, 5-20 to 2-5, the front
        // moved back, so 2-5 is spoken and the loss of 5-20 is not.
        viewer->text_ctrl->SetSelection(s.from, s.to);
        viewer->_handle_selection_change();
        const std::vector<std::string> expected =
            s.speech.empty() ? std::vector<std::string>{} : std::vector<std::string>{s.speech};
        EXPECT_EQ(purged(), expected) << s.what;
        // An empty selection is remembered as -1 and not as its caret position, so moving the
        // caret while nothing is selected does not count as a change.
        EXPECT_EQ(viewer->last_selection_from, s.from == s.to ? -1 : s.from) << s.what;
        EXPECT_EQ(viewer->last_selection_to, s.from == s.to ? -1 : s.to) << s.what;
    }
}

TEST_F(ViewerMessagesTest, ReadingQueuesOneLineAtATimeFromThePreviousLinesEnd) {
    TextViewerDialog* viewer = shown_with("One\nB\n\n \t\nFour more\n");
    tts_interrupt_event->set();  // as the key that started the reading left it
    // Without a line number, reading begins at the line the caret is on.
    viewer->_start_reading(std::nullopt);
    EXPECT_FALSE(tts_interrupt_event->is_set()) << "cleared before the first line";
    // Each line: its text, and where the caret stands while it is spoken.
    const struct {
        std::string text;
        // "One" starts at 0 and "Four more" at 10, and the caret is expected one position further,
        // at 1 and 11. The one-letter line "B" is the exception, with the caret at its own start,
        // 4.
        long caret;
    } lines[] = {{"One", 1}, {"B", 4}, {"Four more", 11}};
    for (const auto& l : lines) {
        auto messages = take();
        // Exactly one message: the next line must not be queued until this one has reported its
        // end. The two blank lines before "Four more" produce no message.
        ASSERT_EQ(messages.size(), 1u) << l.text;
        auto* line = std::get_if<msg::SPEAK_PURGE_WITH_HANDLE>(&messages[0]);
        ASSERT_TRUE(line) << l.text;
        EXPECT_EQ(line->text.payload, l.text);
        EXPECT_FALSE(line->text.is_ssml);
        EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), l.caret) << l.text;
        EXPECT_TRUE(viewer->_reading);
        // Stands in for the worker reporting that the line has begun; the pump after it would
        // bring out anything this callback had wrongly set going.
        line->on_started_cb(7);
        pump_for(20ms);
        EXPECT_TRUE(own_queue->empty()) << "nothing before the line's end";
        line->on_done_cb();
        EXPECT_TRUE(own_queue->empty()) << "the next line is posted, not read at once";
        // Processes events until the posted step has queued the next line or, after "Four more",
        // has found nothing left and ended the reading.
        pump_until([&] { return !own_queue->empty() || !viewer->_reading; });
    }
    // The last line (empty) ends the reading without a sound.
    EXPECT_FALSE(viewer->_reading);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(cues().empty());
    EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), viewer->text_ctrl->GetLastPosition());
}

TEST_F(ViewerMessagesTest, ReadingStartsAtTheGivenLineOrTheCaretsAndPassesBlankLines) {
    const struct {
        const char* what;
        std::string text;
        // Counted from 0; without a value the caret decides. In "a\nbb\nlast" position 3 is the
        // second "b", so reading starts with the whole line "bb" and not in its middle.
        std::optional<int> start;
        long caret;  // before the start
        std::vector<std::string> read;
        // "last" starts at 5, so the caret ends at 6. With blank lines only it runs to the end of
        // the text, 5, and with a start beyond the last line it does not move.
        long caret_after;
    } cases[] = {
        {"from the last line", "a\nbb\nlast", 2, 0, {"last"}, 6},
        {"from the caret's line", "a\nbb\nlast", std::nullopt, 3, {"bb", "last"}, 6},
        {"from a blank line", "a\n\n  \nnext", 1, 0, {"next"}, 7},
        {"blank lines only", "\n \n\t\n", 0, 0, {}, 5},
        {"from beyond the end", "a\nb", 5, 0, {}, 0},
    };
    for (const auto& c : cases) {
        TextViewerDialog* viewer = shown_with(c.text);
        viewer->text_ctrl->SetInsertionPoint(c.caret);
        viewer->_start_reading(c.start);
        std::vector<std::string> read;
        // The condition does the worker's work as well: it records each line and reports its end
        // at once, which leads to the next. The queue is emptied before _reading is looked at, so
        // a last line cannot be missed.
        pump_until([&] {
            for (auto& m : take()) {
                if (auto* line = std::get_if<msg::SPEAK_PURGE_WITH_HANDLE>(&m)) {
                    read.push_back(line->text.payload);
                    line->on_done_cb();
                }
            }
            return !viewer->_reading;
        });
        EXPECT_EQ(read, c.read) << c.what;
        EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), c.caret_after) << c.what;
    }
}

TEST_F(ViewerMessagesTest, CallbacksThatComeAfterTheViewerIsGoneDoNothing) {
    TextViewerDialog* viewer = shown_with("first\nsecond");
    viewer->_start_reading(0);
    auto messages = take();
    ASSERT_EQ(messages.size(), 1u);
    // Moved out of the queue so that the message and its callbacks outlive the viewer they came
    // from.
    auto line = std::get<msg::SPEAK_PURGE_WITH_HANDLE>(std::move(messages[0]));
    int follow_ups = 0;
    viewer->_speak_nonblocking_with_done("Cancelled", [&] { ++follow_ups; });
    auto cancelled = std::get<msg::SPEAK_PURGE_WITH_HANDLE>(std::move(take().at(0)));
    EXPECT_EQ(cancelled.text.payload, "Cancelled");
    viewer->Destroy();
    // The callbacks below prove something only once the window has really been deleted, not merely
    // marked for it.
    ASSERT_TRUE(last_viewer_deleted());
    line.on_started_cb(1);
    line.on_done_cb();
    cancelled.on_done_cb();
    // Lets any step posted by the late callbacks run. A reading that went on would queue "second",
    // and the follow-up would raise the counter.
    pump_for(20ms);
    EXPECT_EQ(follow_ups, 0);
    EXPECT_TRUE(own_queue->empty());
}

TEST_F(ViewerMessagesTest, SpeakingWithAFollowUp) {
    TextViewerDialog* viewer = shown_with("text");
    int calls = 0;
    // Three follow-ups: none at all, one that counts, and one that counts and then throws.
    for (std::function<void()> on_done :
         std::vector<std::function<void()>>{{},
                                            [&] { ++calls; },
                                            [&] {
                                                // Counted before the throw, so the total of 2 shows
                                                // that the failing follow-up was really called.
                                                ++calls;
                                                throw std::runtime_error("the follow-up fails");
                                            }}) {
        viewer->_speak_nonblocking_with_done("said", on_done);
        auto messages = take();
        ASSERT_EQ(messages.size(), 1u);
        auto& m = std::get<msg::SPEAK_PURGE_WITH_HANDLE>(messages[0]);
        EXPECT_EQ(m.text.payload, "said");
        m.on_started_cb(3);
        // The exception must not leave on_done_cb, whose caller is the speech side. No events are
        // processed before the final count, so the follow-up has to run within this call, unlike
        // the next line of a reading, which is posted.
        EXPECT_NO_THROW(m.on_done_cb());
    }
    EXPECT_EQ(calls, 2);
}

// Reading through the speech worker and the recording engine.
using ViewerReadingTest = TextViewerTest;

TEST_F(ViewerReadingTest, AutoReadReadsAFetchedTextWithTheCaretFollowing) {
    server_.set_routes({{"/vontra/interpreter/programs/game.txt", {{"body", "Start\r\n\r\nMiddle line\r\nEnd"}}}});
    TextViewerDialog* viewer = open({.url = "game.txt", .auto_read = true});
    ASSERT_TRUE(heard("End"));
    pump_until([&] { return !viewer->_reading; });
    // "Start" appears once, so auto_read takes the place of the usual first-line announcement and
    // is not added to it.
    EXPECT_EQ(said(), (std::vector<std::string>{"Start", "Middle line", "End"}));
    EXPECT_EQ(viewer->text_ctrl->GetInsertionPoint(), viewer->text_ctrl->XYToPosition(1, 3));
}

TEST_F(ViewerReadingTest, AutoReadStartsAtTheSearchHeading) {
    open({.content = "Title\nSetup\nStep one\nSetup\nStep two", .heading = "Setup", .auto_read = true});
    ASSERT_TRUE(heard("Step two"));
    // Reading starts at the first "Setup", so "Title" is not heard. The second one is read like
    // any other line and does not start the search again.
    EXPECT_EQ(said_when_quiet(), (std::vector<std::string>{"Setup", "Step one", "Setup", "Step two"}));
}

TEST_F(ViewerReadingTest, AKeyPressCutsTheLineAndReadingGoesOnStopAndCloseEndIt) {
    const std::string long_line(2000, 'x');  // 2 s at the test's pace
    const std::string text = long_line + "\nsecond\nthird";
    {
        // The interrupt event set during a line, as a key press sets it.
        TextViewerDialog* viewer = open({.content = text, .auto_read = true});
        // Waits until the long line is being spoken, so that the interrupt falls within it.
        ASSERT_TRUE(pump_until([&] { return !lines_spoken().empty(); }));
        tts_interrupt_event->set();
        ASSERT_TRUE(heard("third"));
        const auto spoken = lines_spoken();
        ASSERT_EQ(spoken.size(), 3u);
        // Spoken to its end, the long line would put about 2 s between the two start times, so
        // less than 1 s means it was cut.
        EXPECT_LT(spoken[1].t - spoken[0].t, 1.0) << "the long line was cut, not spoken to its end";
        pump_until([&] { return !viewer->_reading; });
        viewer->_close();
    }
    for (const char* how : {"_stop_reading", "_close"}) {
        // The lines of the viewers before are still in the record, so this round is measured from
        // here.
        const size_t before = lines_spoken().size();
        TextViewerDialog* viewer = open({.content = text, .auto_read = true});
        ASSERT_TRUE(pump_until([&] { return lines_spoken().size() > before; })) << how;
        if (std::string(how) == "_stop_reading") {
            viewer->_stop_reading();
        } else {
            viewer->_close();  // destroys it: the line's end comes after it has gone
        }
        EXPECT_FALSE(viewer->_reading);
        // The line is spoken to its end; nothing follows it.
        said_when_quiet();
        // Leaves time for a wrongly posted next line to be spoken before the lines are counted.
        pump_for(100ms);
        const auto spoken = lines_spoken();
        ASSERT_EQ(spoken.size(), before + 1) << how;
        // The full text of the long line was handed to the engine; "second" and "third" must not
        // follow it, whichever way the reading was ended.
        EXPECT_EQ(spoken.back().text, long_line) << how;
    }
}

}  // namespace
