/*
 * Builds the lookup from held arrows, Shift and Space to a key byte by walking the 15 non-empty
 * arrow masks.
 */
#include "input/full_key_map.h"

namespace vontra {

FullKeyMap build_full_key_map(int up, int down, int left, int right) {
    const int codes[4] = {up, down, left, right};
    FullKeyMap map;
    // Up with Left and Shift has mask 1 + 4 = 5, giving 128 + 5 + 16 = 149.
    for (int mask = 1; mask < 16; ++mask) {
        std::set<int> arrows;
        for (int bit = 0; bit < 4; ++bit)
            if (mask & (1 << bit)) arrows.insert(codes[bit]);
        for (bool shift : {false, true})
            for (bool space : {false, true})
                map[{arrows, shift, space}] = 128 + mask + (shift ? 16 : 0) + (space ? 32 : 0);
    }
    map[{{}, false, true}] = 32;
    map[{{}, true, true}] = 27;
    return map;
}

}  // namespace vontra
