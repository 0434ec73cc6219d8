// The virtual screen in a real main window, driven from the input line:
// entering after typed commands, the review keys, leaving; a program's
// INPUT held while it is open; the arrows while memory turns it off. What
// is heard comes from the recording speech engine and the sound log.
#include <wx/textctrl.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "basic/memory_map.h"
#include "lang/language_files.h"
#include "speech/sound_log.h"
#include "support/window_fixture.h"

namespace vontra {
namespace {

using testing::pump_until;
using testing::WindowTest;
using Json = nlohmann::json;

class VirtualScreenWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        keep_env(kSoundLogVariable, sound_log_path());
        make_frame();
        ASSERT_TRUE(pump_until([&] { return said_after(0, {get_app_name() + "\nReady"}); })) << joined();
        settle();
    }
    std::string sound_log_path() const { return home.file("sounds.jsonl"); }

    // A key pressed in the input line.
    void press(int key_code, bool ctrl = false) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = key_code;
        down.SetControlDown(ctrl);
        down.SetEventObject(frame->input_field);
        frame->input_field->GetEventHandler()->ProcessEvent(down);
    }
    // A line typed into the input line and Enter.
    void type(const std::string& line) {
        frame->input_field->SetValue(wxString::FromUTF8(line));
        press(WXK_RETURN);
    }
    std::string console() const { return frame->output_text->GetValue().utf8_string(); }

    // Whether `texts` were spoken in this order (others between them) after
    // the first `from` utterances.
    bool said_after(size_t from, const std::vector<std::string>& texts) const {
        const auto words = spoken();
        auto at = words.begin() + static_cast<long>(std::min(from, words.size()));
        for (const auto& text : texts) {
            at = std::find(at, words.end(), text);
            if (at == words.end()) return false;
            ++at;
        }
        return true;
    }
    bool wait_said(size_t from, const std::vector<std::string>& texts) {
        return pump_until([&] { return said_after(from, texts); });
    }
    std::string joined() const {
        std::string out;
        for (const auto& w : spoken()) out += "[" + w + "]";
        return out;
    }

    // The sound messages the worker has taken, without their times.
    std::vector<Json> sounds() const {
        std::vector<Json> out;
        std::ifstream in(sound_log_path());
        for (std::string line; std::getline(in, line);) {
            Json j = Json::parse(line, nullptr, false);
            if (j.is_discarded()) continue;  // a line being written
            j.erase("t");
            out.push_back(j);
        }
        return out;
    }
    // Queues a silent rest of our own (it cuts nothing) and waits until the
    // worker has taken it, so that every sound queued before it is in the
    // log; the number of logged sounds then.
    size_t sound_mark() {
        const size_t before = sounds().size();
        frame->sound_queue->put(msg::SOUND{{{}, 0, 0}, nullptr});
        size_t now = before;
        EXPECT_TRUE(pump_until([&] {
            const auto all = sounds();
            now = all.size();
            return now > before && all.back().at("kind") == "SOUND" && all.back().at("frequencies").empty();
        }));
        return now;
    }
    // The sounds queued since the mark `from`.
    std::vector<Json> sounds_since(size_t from) {
        const size_t to = sound_mark() - 1;  // the new mark left out
        const auto all = sounds();
        if (to <= from || to > all.size()) return {};
        return std::vector<Json>(all.begin() + static_cast<long>(from), all.begin() + static_cast<long>(to));
    }
    static Json chord() {
        return {{"kind", "SOUND"}, {"frequencies", {290.0, 435.0}}, {"length", 100.0}, {"shape", 5}, {"event", false}};
    }
    static Json invalid_key() {
        return {{"kind", "SOUND"}, {"frequencies", {290.0}}, {"length", 100.0}, {"shape", 5}, {"event", false}};
    }
    static Json click(int number) {
        return {{"kind", "CLICK"}, {"number", number}, {"pitch", nullptr}, {"event", false}};
    }
    VirtualScreen& screen() { return frame->virtual_screen_view(); }
    void expect_cursor(int row, int col) {
        EXPECT_EQ(screen().virtual_cursor_row, row);
        EXPECT_EQ(screen().virtual_cursor_col, col);
    }
    // Runs `program` from the editor and waits for its first INPUT.
    void run_until_input(const std::string& program) {
        frame->editor->SetValue(wxString::FromUTF8(program));
        frame->run_program();
        ASSERT_TRUE(pump_until([&] {
            return frame->inline_input_active && frame->input_field->IsEnabled() && console().ends_with("Enter data");
        })) << console()
            << joined();
        settle();
    }
};

TEST_F(VirtualScreenWindowTest, UpAfterTwoPrintsReviewsTheConsoleAndEscapeGivesTheInputLineBack) {
    frame->output_text->Clear();
    type("PRINT \"HELLO WORLD\"");
    ASSERT_TRUE(wait_said(0, {"HELLO WORLD", "Ready"})) << joined();
    size_t from = spoken().size();
    type("PRINT \"X Y Z\"");
    ASSERT_TRUE(wait_said(from, {"X Y Z", "Ready"})) << joined();
    ASSERT_EQ(console(), "PRINT \"HELLO WORLD\"\nHELLO WORLD\nReady\nPRINT \"X Y Z\"\nX Y Z\nReady\n");
    settle();

    // Up: the chord, "Virtual screen", then the last written row.
    const size_t sound_from = sound_mark();
    from = spoken().size();
    press(WXK_UP);
    EXPECT_TRUE(frame->virtual_screen_active);
    expect_cursor(5, 5);
    ASSERT_TRUE(wait_said(from, {"Virtual screen", "Ready"})) << joined();
    EXPECT_EQ(sounds_since(sound_from), std::vector<Json>{chord()});

    struct Step {
        int key;
        bool ctrl;
        std::string heard;
        int row, col;
    } steps[] = {
        {WXK_HOME, true, "PRINT \"HELLO WORLD\"", 0, 0},
        {WXK_RIGHT, false, "R", 0, 1},
        {WXK_RIGHT, true, "\"HELLO", 0, 6},
        {WXK_END, false, "end of line", 0, 19},
        {WXK_F2, false, "line 1, column 20", 0, 19},
        {WXK_DOWN, false, "HELLO WORLD", 1, 11},
        {WXK_LEFT, true, "WORLD", 1, 6},
        {WXK_LEFT, true, "HELLO", 1, 0},
        {WXK_END, true, "Ready", 5, 5},
        {WXK_HOME, false, "R", 5, 0},
        {WXK_UP, false, "X Y Z", 4, 0},
    };
    for (const auto& step : steps) {
        from = spoken().size();
        press(step.key, step.ctrl);
        EXPECT_TRUE(wait_said(from, {step.heard})) << step.heard << joined();
        expect_cursor(step.row, step.col);
    }

    // "List program" from the menu says where the cursor is.
    from = spoken().size();
    wxCommandEvent menu;
    frame->on_program_list(menu);
    EXPECT_TRUE(wait_said(from, {"line 5, column 1"})) << joined();

    // Edges click and keep the cursor; Enter and Tab are not the screen's
    // keys; nothing typed reaches the command loop.
    size_t mark = sound_mark();
    press(WXK_LEFT);
    press(WXK_RETURN);
    press(WXK_TAB);
    EXPECT_EQ(sounds_since(mark), (std::vector<Json>{click(16), invalid_key(), invalid_key()}));
    expect_cursor(4, 0);
    EXPECT_EQ(frame->interactive_state->command_lines.size(), 0u);

    // A write at a position while open re-copies the screen, the cursor stays.
    frame->insert_text_at_position("ZZ", 4, 0);
    expect_cursor(4, 0);
    from = spoken().size();
    press(WXK_HOME);
    EXPECT_TRUE(wait_said(from, {"Z"})) << joined();
    EXPECT_EQ(screen().trimmed_row(4), "ZZY Z");

    // Escape: the chord and "End of virtual screen", the input line back.
    mark = sound_mark();
    from = spoken().size();
    press(WXK_ESCAPE);
    EXPECT_FALSE(frame->virtual_screen_active);
    ASSERT_TRUE(wait_said(from, {"End of virtual screen"})) << joined();
    const auto left = sounds_since(mark);
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left[0].at("kind"), "SOUND_THEN_TTS");
    EXPECT_EQ(left[0].at("text"), "End of virtual screen");
    EXPECT_EQ(left[0].at("frequencies"), (Json{290.0, 435.0}));
    EXPECT_TRUE(pump_until([&] { return frame->input_field->HasFocus() || !frame->IsActive(); }));
    EXPECT_FALSE(frame->inline_input_active);

    // The next command is typed as usual.
    from = spoken().size();
    type("PRINT 3");
    EXPECT_TRUE(wait_said(from, {"3", "Ready"})) << joined();
}

TEST_F(VirtualScreenWindowTest, AnInputWaitsWhileTheScreenIsOpenAndTakesItsAnswerAfterEscape) {
    run_until_input("10 INPUT A\n20 PRINT A*2");
    press(WXK_UP);
    ASSERT_TRUE(frame->virtual_screen_active);
    EXPECT_FALSE(frame->inline_input_active);
    EXPECT_TRUE(frame->interactive_state->input_in_progress);
    EXPECT_FALSE(frame->pause_event->is_set());

    // Keys typed now are the screen's: no answer reaches the INPUT (the
    // hand-over would have set the event at once).
    frame->input_field->SetValue("21");
    press(WXK_RETURN);
    EXPECT_FALSE(frame->input_event->is_set());
    EXPECT_TRUE(frame->interpreter_is_running);
    EXPECT_TRUE(frame->interactive_state->input_in_progress);

    frame->output_text->SetInsertionPoint(0);
    press(WXK_ESCAPE);
    EXPECT_TRUE(frame->inline_input_active);
    EXPECT_TRUE(frame->pause_event->is_set());
    ASSERT_TRUE(
        pump_until([&] { return frame->output_text->GetInsertionPoint() == frame->output_text->GetLastPosition(); }));
    const size_t from = spoken().size();
    press(WXK_RETURN);
    ASSERT_TRUE(wait_said(from, {"42"})) << joined();
    ASSERT_TRUE(pump_until([&] { return !frame->interpreter_is_running; }));
}

TEST_F(VirtualScreenWindowTest, ARunStoppedWhileTheScreenIsOpenDoesNotGetTheInputLineBack) {
    run_until_input("10 INPUT A\n20 PRINT \"NEVER\"");
    press(WXK_UP);
    ASSERT_TRUE(frame->virtual_screen_active);

    // Program > Interrupt program from the menu bar ends the run and its INPUT.
    wxCommandEvent menu;
    frame->on_interrupt_program(menu);
    ASSERT_TRUE(pump_until([&] {
        return !frame->interpreter_is_running && !frame->interactive_state->input_in_progress &&
               frame->input_field->IsEnabled();
    }));
    press(WXK_ESCAPE);
    EXPECT_FALSE(frame->virtual_screen_active);
    EXPECT_FALSE(frame->inline_input_active);

    // A typed command goes to the command loop, not to the INPUT that ended.
    settle();
    const size_t from = spoken().size();
    type("PRINT 5");
    EXPECT_TRUE(wait_said(from, {"5"})) << joined();
    EXPECT_EQ(console().find("NEVER"), std::string::npos);
}

TEST_F(VirtualScreenWindowTest, MemoryCellsTurnTheArrowsEntryAndClickOff) {
    struct Case {
        int cell_50730, cell_51257;
        bool opens;
        std::vector<Json> heard;
    } cases[] = {
        {1, 0, false, {click(2)}},
        {1, 1, false, {}},
        {0, 1, true, {chord()}},
    };
    for (const auto& c : cases) {
        frame->memory_map->poke(50730, c.cell_50730);
        frame->memory_map->poke(51257, c.cell_51257);
        const size_t sound_from = sound_mark();
        press(WXK_DOWN);
        EXPECT_EQ(frame->virtual_screen_active.load(), c.opens) << c.cell_50730 << c.cell_51257;
        EXPECT_EQ(sounds_since(sound_from), c.heard) << c.cell_50730 << c.cell_51257;
        frame->_exit_virtual_screen();
    }
}

}  // namespace
}  // namespace vontra
