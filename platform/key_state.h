// Whether a modifier key is physically held down right now, asked of the
// keyboard itself rather than of a key event. The key handlers use it where
// the event's own modifier flags are stale (Shift while held arrows are
// evaluated); the Ctrl monitor of the spoken message boxes polls it every
// 10 ms from a thread of its own while the GUI thread is blocked and no key
// event can tell.
//
//     const bool shift = key_state()->is_down(Key::shift).value_or(_shift_is_down);
//     const bool ctrl = key_state()->is_down(Key::control).value_or(false);
//
// The answer is nullopt when the source cannot tell (no X display); the
// caller picks the fallback. Left and right keys both count.
//
// The process-wide source reads the X server's keymap (XQueryKeymap) over a
// display connection of its own, so that any thread may ask without
// touching the toolkit's connection; a query is one round trip to the
// server. Tests put a FakeKeyState in its place with ScopedKeyState.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vontra {

enum class Key { shift, control };

class KeyState {
public:
    virtual ~KeyState() = default;
    // True when `key` (left or right) is down now, false when it is up,
    // nullopt when this source cannot tell. Safe from every thread.
    virtual std::optional<bool> is_down(Key key) = 0;
};

// The X server's view of the keyboard, over a connection of its own: a key
// is down when any key that the server's modifier mapping gives to Shift
// (or Control) is down, so left and right count alike. The connection is
// opened at the first query, from `display_name` (empty: the DISPLAY
// variable), and closed when the object goes. When it cannot be opened
// every query answers nullopt; it is tried only once. Queries are
// serialised by a lock, so any number of threads may share one object.
class X11KeyState : public KeyState {
public:
    explicit X11KeyState(std::string display_name = {});
    ~X11KeyState() override;
    X11KeyState(const X11KeyState&) = delete;
    X11KeyState& operator=(const X11KeyState&) = delete;

    std::optional<bool> is_down(Key key) override;

private:
    struct Connection;
    std::mutex mutex_;
    std::string display_name_;
    bool tried_ = false;
    std::unique_ptr<Connection> connection_;
};

// The source everyone asks: the X server of DISPLAY (one connection for the
// whole process, closed at exit) unless a ScopedKeyState is in force. Safe
// from every thread; hold the pointer for as long as it is used.
std::shared_ptr<KeyState> key_state();

// Key state set by a test. Every query is counted, so that a test can wait
// until a poller has looked at least n times since a change instead of
// sleeping.
class FakeKeyState : public KeyState {
public:
    // Both keys start up.
    FakeKeyState() = default;

    std::optional<bool> is_down(Key key) override;

    void press(Key key) { set(key, true); }
    void release(Key key) { set(key, false); }
    // nullopt: the source cannot tell.
    void set(Key key, std::optional<bool> down);

    // The number of queries answered so far.
    std::size_t queries() const;
    // Waits until `count` queries have been answered in all; false when the
    // time-out came first.
    bool wait_for_queries(std::size_t count, std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::optional<bool> shift_ = false;
    std::optional<bool> control_ = false;
    std::size_t queries_ = 0;
};

// Makes `source` the process-wide source for this object's lifetime and
// puts back the one before it afterwards.
class ScopedKeyState {
public:
    explicit ScopedKeyState(std::shared_ptr<KeyState> source);
    ~ScopedKeyState();
    ScopedKeyState(const ScopedKeyState&) = delete;
    ScopedKeyState& operator=(const ScopedKeyState&) = delete;

private:
    std::shared_ptr<KeyState> previous_;
};

}  // namespace vontra
