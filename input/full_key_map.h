// The key byte that a running program reads (KEY$) for the arrow keys held
// together, with Shift and Space: 128 plus 1 Up, 2 Down, 4 Left, 8 Right,
// plus 16 with Shift and 32 with Space, for every non-empty set of arrows;
// Space alone gives 32 and Shift with Space 27. Shift alone and nothing
// held have no entry.
#pragma once

#include <map>
#include <set>

namespace vontra {

struct FullKeyMapKey {
    std::set<int> arrows;  // the toolkit's key codes of the held arrows
    bool shift = false;
    bool space = false;

    auto operator<=>(const FullKeyMapKey&) const = default;
};

using FullKeyMap = std::map<FullKeyMapKey, int>;

// The table, built once; `up`, `down`, `left`, `right` are the toolkit's
// key codes of the four arrows.
FullKeyMap build_full_key_map(int up, int down, int left, int right);

}  // namespace vontra
