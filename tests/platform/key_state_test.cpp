// The key-state layer: the process-wide source and its fake, and the X
// server's keymap read on a connection of the layer's own while the test
// holds keys down through XTest on its private server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/key_state.h"
#include "support/test_display.h"
#include "support/wait.h"

using namespace vontra;
using namespace std::chrono_literals;

namespace {

// Scopes nest: each one puts its own source in place and gives back the one before it when it
// ends, so key_state() yields x11, outer, inner, outer and x11 in turn. The comparisons are
// between shared pointers, so they demand the very same object and not merely one that answers
// alike.
TEST(KeyState, AScopedSourceStandsInForTheProcessWideOneUntilItEnds) {
    const auto x11 = key_state();
    auto outer = std::make_shared<FakeKeyState>();
    {
        ScopedKeyState outer_scope(outer);
        EXPECT_EQ(key_state(), outer);
        auto inner = std::make_shared<FakeKeyState>();
        {
            ScopedKeyState inner_scope(inner);
            EXPECT_EQ(key_state(), inner);
        }
        EXPECT_EQ(key_state(), outer);
    }
    EXPECT_EQ(key_state(), x11);
    // With no scope left, the source is the one that reads the X server. The cast looks only at
    // its type and asks about no key.
    EXPECT_NE(std::dynamic_pointer_cast<X11KeyState>(x11), nullptr);
}

// An answer has three values: true, false, and nullopt for a state that cannot be told. Keys are
// held apart, so pressing control leaves shift up.
TEST(KeyState, TheFakeAnswersWhatTheTestSetAndCountsEveryQuery) {
    FakeKeyState keys;
    EXPECT_EQ(keys.is_down(Key::shift), false);
    EXPECT_EQ(keys.is_down(Key::control), false);
    keys.press(Key::control);
    EXPECT_EQ(keys.is_down(Key::control), true);
    EXPECT_EQ(keys.is_down(Key::shift), false);
    keys.set(Key::shift, std::nullopt);
    EXPECT_EQ(keys.is_down(Key::shift), std::nullopt);
    keys.release(Key::control);
    EXPECT_EQ(keys.is_down(Key::control), false);
    // Two queries before the press, two after it, one after set() and one after release() make 6.
    // Changing a key's state does not count as a query.
    EXPECT_EQ(keys.queries(), 6u);

    std::thread asker([&] {
        for (int i = 0; i < 3; ++i) keys.is_down(Key::control);
    });
    // Three more queries from the other thread bring the count from 6 to 9. Waiting before the
    // join lets this call overlap with the queries it waits for.
    EXPECT_TRUE(keys.wait_for_queries(9, 10s));
    asker.join();
    // The asker has ended, so the count stays at 9 and the wait for a tenth must run out. One
    // millisecond is enough, as nobody is left to ask.
    EXPECT_FALSE(keys.wait_for_queries(10, 1ms));
}

TEST(KeyState, WithoutAnXServerNoKeyCanBeTold) {
    X11KeyState keys(":65000");
    // An unreachable server gives nullopt rather than false, so a caller can tell an unknown state
    // from a key that is up.
    EXPECT_EQ(keys.is_down(Key::shift), std::nullopt);
    EXPECT_EQ(keys.is_down(Key::control), std::nullopt);
}

// Holds keys down on the private X server through XTest.
class XTestKeyboard {
public:
    // A null name makes Xlib take the server from DISPLAY, so the variable must already name the
    // private server when this object is built.
    XTestKeyboard() : display_(XOpenDisplay(nullptr)) {}
    // A key pressed through XTest stays down after its client has gone. Whatever is still held,
    // for instance when a test ends early, is let go here so that it does not leak into the next
    // one.
    ~XTestKeyboard() {
        if (!display_) return;
        for (const KeyCode code : held_) XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
        XCloseDisplay(display_);
    }
    // The display is checked first, so a failed open never reaches the extension query. set()
    // makes no such check, so call this before it.
    bool usable() {
        int event_base, error_base, major, minor;
        return display_ && XTestQueryExtension(display_, &event_base, &error_base, &major, &minor);
    }
    void set(KeySym sym, bool down) {
        // Keycode 0 means the server's keyboard map has no key for the symbol. The assertion below
        // then leaves set() alone, and the calling test runs on.
        const KeyCode code = XKeysymToKeycode(display_, sym);
        ASSERT_NE(code, 0) << XKeysymToString(sym);
        XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
        // Events wait in this connection's buffer until they are flushed. XSync sends them and
        // waits until the server has handled them, which matters because the state is read over
        // another connection.
        XSync(display_, False);
        if (down) {
            held_.push_back(code);
        } else {
            std::erase(held_, code);
        }
    }

private:
    Display* display_;
    std::vector<KeyCode> held_;
};

// Asks until `keys` reports `expected` for `key`, at most a few seconds.
std::optional<bool> settle(KeyState& keys, Key key, bool expected) {
    std::optional<bool> down;
    // The assignment inside the comparison keeps the latest answer, so after a time-out the
    // caller's check shows what was really reported. A nullopt equals neither true nor false, so
    // an unknown state keeps the loop asking.
    vontra::testing::wait_until([&] { return (down = keys.is_down(key)) == expected; });
    return down;
}

TEST(KeyState, TheXServerTellsLeftAndRightShiftAndControlApart) {
    VONTRA_REQUIRE_DISPLAY(vontra::testing::use_private_display());
    XTestKeyboard keyboard;
    if (!keyboard.usable()) GTEST_SKIP() << "the X server has no XTest";
    // The process-wide source, asked from another thread than the one that
    // first opened its connection.
    const auto process_wide = key_state();
    EXPECT_EQ(process_wide->is_down(Key::control), false);
    EXPECT_EQ(process_wide->is_down(Key::shift), false);

    // The left and the right keysym both answer to one Key, while `other` must stay up throughout.
    const struct {
        KeySym sym;
        Key key;
        Key other;
    } cases[] = {
        {XK_Control_L, Key::control, Key::shift},
        {XK_Control_R, Key::control, Key::shift},
        {XK_Shift_L, Key::shift, Key::control},
        {XK_Shift_R, Key::shift, Key::control},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(XKeysymToString(c.sym));
        keyboard.set(c.sym, true);
        // Joining at once keeps the captured references valid and makes sure the key is released
        // only after the thread has looked.
        std::thread([&] {
            EXPECT_EQ(settle(*process_wide, c.key, true), true);
            EXPECT_EQ(process_wide->is_down(c.other), false);
        }).join();
        keyboard.set(c.sym, false);
        EXPECT_EQ(settle(*process_wide, c.key, false), false);
    }

    // Both held: one released still leaves the key down.
    keyboard.set(XK_Control_L, true);
    keyboard.set(XK_Control_R, true);
    keyboard.set(XK_Control_L, false);
    EXPECT_EQ(settle(*process_wide, Key::control, true), true);
    keyboard.set(XK_Control_R, false);
    EXPECT_EQ(settle(*process_wide, Key::control, false), false);
}

}  // namespace
