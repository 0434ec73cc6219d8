/*
 * Checks that each cue function queues a fixed run of messages. A case calls one cue on an empty
 * queue, drains it and turns every message into text. Comparing the lists covers number, order and
 * parameters together.
 */
#include "speech/cue_sounds.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace vontra {
namespace {

// One line a message: kind, then its parameters.
std::string describe(const SoundMessage& m) {
    std::ostringstream o;
    o << message_kind(m);
    if (auto* s = std::get_if<msg::SOUND>(&m)) {
        for (double f : s->params.frequencies) o << ' ' << f;
        o << " / " << s->params.length_ms << " * " << s->params.shape;
        // A cue that carried a completion event would gain this suffix and fail the match.
        if (s->event) o << " +event";
    } else if (auto* c = std::get_if<msg::CLICK>(&m)) {
        // The expected clicks lack "program", so cues must leave the pitch period unset.
        o << ' ' << c->number << (c->pitch_period ? " program" : "");
    }
    return o.str();
}

TEST(CueSounds, QueueTheirFixedMessages) {
    struct Case {
        const char* name;
        std::function<void(SoundQueue&)> cue;
        std::vector<std::string> expected;
    } cases[] = {
        {"invalid key", _play_invalid_key_sound, {"SOUND 290 / 100 * 5"}},
        {"cannot delete", cantDeleteSound, {"SOUND 300 / 100 * 3", "SOUND 300 / 100 * 3", "SOUND 300 / 100 * 3"}},
        {"new line", newLineSound, {"SOUND 123 155 185 / 150 * 2"}},
        {"left/right edge", textLeftRightEdgeSound, {"CLICK 2", "CLICK 2"}},
        {"up/down edge", textUpDownEdgeSound, {"CLICK 1"}},
        {"list boundary", play_list_boundary_sound, {"SOUND 800 / 100 * 1"}},
        {"selection cleared", play_selection_cleared_sound, {"SOUND 200 / 50 * 5"}},
        {"key click", play_key_click, {"CLICK 2"}},
        {"field edge", play_field_edge_beep, {"BEEP"}},
    };
    for (const auto& c : cases) {
        // A fresh queue per case keeps one cue's messages out of the next comparison.
        SoundQueue q;
        c.cue(q);
        std::vector<std::string> got;
        while (auto m = q.get_nowait()) got.push_back(describe(*m));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vontra
