/*
 * Checks the recording front end that stands in for a user interface. One test follows messages
 * through the queues to the workers that record them, the other calls the callbacks by hand and
 * then reads the records. Answers and keys have to be scripted before the callback that uses them
 * is called.
 */
#include "tests/support/recording_front_end.h"

#include <gtest/gtest.h>

#include "basic/interpreter.h"

using namespace vontra;
using vontra::testing::RecordingFrontEnd;

TEST(RecordingFrontEnd, QueueWorkersRecordAndCompleteMessages) {
    RecordingFrontEnd front;
    front.start_queue_workers();
    VontraInterpreter in(front.callbacks());

    auto spoken = make_event();
    in.tts_queue->put(msg::SPEAK_BLOCKING{"Ahoj", in.pitch_period, spoken});
    auto clicked = make_event();
    in.sound_queue->put(msg::CLICK{3, 56, clicked});
    // The workers run on their own, so the records may be read only after the events are set. The
    // time limit turns a stuck worker into a failure instead of a hang.
    EXPECT_TRUE(spoken->wait_for(std::chrono::seconds(2)));
    EXPECT_TRUE(clicked->wait_for(std::chrono::seconds(2)));

    const auto speech = front.tts_worker().messages();
    ASSERT_EQ(speech.size(), 1u);
    EXPECT_EQ(std::get<msg::SPEAK_BLOCKING>(speech[0]).text.payload, "Ahoj");
    const auto sounds = front.sound_worker().messages();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(std::get<msg::CLICK>(sounds[0]).number, 3);
}

TEST(RecordingFrontEnd, CallbacksRecordAndAnswerFromScripts) {
    RecordingFrontEnd front;
    front.script_input({"5", "X"});
    front.press_key("a");
    auto cb = front.callbacks();
    EXPECT_EQ(cb.input_callback("Name", {{"A", false}, {"B$", true}}), (std::vector<std::string>{"5", "X"}));
    // The first call took the whole scripted list, so the next one gets no values. The key below
    // is likewise handed out once, then an empty string.
    EXPECT_TRUE(cb.input_callback(std::nullopt, {{"A", false}}).empty());
    EXPECT_EQ(cb.key_callback(), "a");
    EXPECT_EQ(cb.key_callback(), "");
    cb.output_callback("HI", false, 70, 2, 3);
    cb.run_program_callback(100);
    // A run without a line number is recorded as an entry of its own.
    cb.run_program_callback(std::nullopt);
    cb.set_running_state_callback(false, "ended");
    cb.load_file_callback("GAME");
    cb.lprint_callback("P", true);
    cb.quit_app_callback();

    ASSERT_EQ(front.outputs().size(), 1u);
    EXPECT_EQ(front.outputs()[0].pitch, 70);
    EXPECT_EQ(front.outputs()[0].cursor_col, 3);
    EXPECT_EQ(front.input_calls()[0].variables[1].name, "B$");
    EXPECT_EQ(front.run_program_lines(), (std::vector<std::optional<long long>>{100, std::nullopt}));
    EXPECT_EQ(front.running_states()[0].reason, "ended");
    EXPECT_EQ(front.texts("load_file"), std::vector<std::string>{"GAME"});
    EXPECT_EQ(front.lprints()[0].text, "P");
    EXPECT_EQ(front.calls("quit_app"), 1);
    // Asking for a callback that was not called gives 0.
    EXPECT_EQ(front.calls("erase"), 0);
}
