/*
 * Answers whether Shift or Control is held by reading the X server's key bitmap, and lets a test
 * swap in another source. key_state() hands out the override kept in scoped_source(), or else one
 * process-wide X11 object whose connection opens at its first query. source_mutex guards only the
 * choice of source; the sources here take a lock of their own to answer, so a slow round trip does
 * not hold up a switch.
 */
#include "platform/key_state.h"

#include <X11/Xlib.h>

#include <utility>
#include <vector>

namespace vontra {

// libX11 1.8 and later make every display thread-safe on their own; the lock
// of X11KeyState keeps this connection to one thread at a time in any case.
struct X11KeyState::Connection {
    Display* display = nullptr;
    // The key codes that act as Shift and as Control, left and right alike:
    // the server's modifier mapping, read once when the connection opens.
    std::vector<unsigned> shift_codes;
    std::vector<unsigned> control_codes;

    explicit Connection(Display* d) : display(d) {
        XModifierKeymap* map = XGetModifierMapping(display);
        if (!map) return;
        const int per_modifier = map->max_keypermod;
        auto collect = [&](int modifier, std::vector<unsigned>& codes) {
            for (int i = 0; i < per_modifier; ++i) {
                // The map is one flat array with max_keypermod slots per modifier: with 4 slots,
                // Control (index 2) has entries 8 to 11. Zero marks an empty slot.
                const KeyCode code = map->modifiermap[modifier * per_modifier + i];
                if (code != 0) codes.push_back(code);
            }
        };
        collect(ShiftMapIndex, shift_codes);
        collect(ControlMapIndex, control_codes);
        XFreeModifiermap(map);
    }
    ~Connection() { XCloseDisplay(display); }
};

X11KeyState::X11KeyState(std::string display_name) : display_name_(std::move(display_name)) {}

X11KeyState::~X11KeyState() = default;

std::optional<bool> X11KeyState::is_down(Key key) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tried_) {
        tried_ = true;
        if (Display* display = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str())) {
            connection_ = std::make_unique<Connection>(display);
        }
    }
    if (!connection_) return std::nullopt;
    char keys[32] = {};
    XQueryKeymap(connection_->display, keys);
    const auto& codes = key == Key::shift ? connection_->shift_codes : connection_->control_codes;
    for (const unsigned code : codes) {
        // One bit per key code, 256 in 32 bytes: code 50 is bit 2 of byte 6.
        if (keys[code / 8] & (1 << (code % 8))) return true;
    }
    return false;
}

namespace {

std::mutex source_mutex;

// Hands out a reference to the shared slot, so callers hold source_mutex for as long as they use
// it.
std::shared_ptr<KeyState>& scoped_source() {
    static std::shared_ptr<KeyState> source;
    return source;
}

}  // namespace

std::shared_ptr<KeyState> key_state() {
    // Destroyed at exit, which closes the connection.
    static const std::shared_ptr<KeyState> x11 = std::make_shared<X11KeyState>();
    std::lock_guard<std::mutex> lock(source_mutex);
    // A null override counts as none. The returned copy keeps its source alive even when the scope
    // that installed it ends meanwhile.
    return scoped_source() ? scoped_source() : x11;
}

ScopedKeyState::ScopedKeyState(std::shared_ptr<KeyState> source) {
    std::lock_guard<std::mutex> lock(source_mutex);
    // Scopes nest by each remembering the one before, so they must end in reverse order.
    previous_ = std::exchange(scoped_source(), std::move(source));
}

ScopedKeyState::~ScopedKeyState() {
    std::lock_guard<std::mutex> lock(source_mutex);
    scoped_source() = std::move(previous_);
}

std::optional<bool> FakeKeyState::is_down(Key key) {
    std::optional<bool> down;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        down = key == Key::shift ? shift_ : control_;
        // Counted under the same lock as the read: a query counted after set() returned has seen
        // the new value.
        ++queries_;
    }
    cv_.notify_all();
    return down;
}

void FakeKeyState::set(Key key, std::optional<bool> down) {
    std::lock_guard<std::mutex> lock(mutex_);
    (key == Key::shift ? shift_ : control_) = down;
}

std::size_t FakeKeyState::queries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_;
}

bool FakeKeyState::wait_for_queries(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The count is a running total: to await one more query after queries() gave 7, pass 8.
    return cv_.wait_for(lock, timeout, [&] { return queries_ >= count; });
}

}  // namespace vontra
