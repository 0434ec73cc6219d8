/*
 * Checks the table that turns a set of held arrows plus the Shift and Space flags into one byte.
 * It looks at the table's size, at sample entries, at the two states that must have no entry, and
 * at whether two entries share a byte.
 */
#include "input/full_key_map.h"

#include <gtest/gtest.h>

namespace vontra {
namespace {

constexpr int U = 1, D = 2, L = 3, R = 4;  // stand-ins for the toolkit's arrow codes

TEST(FullKeyMap, HeldArrowsShiftAndSpaceGiveTheKeyByte) {
    const FullKeyMap map = build_full_key_map(U, D, L, R);
    // 15 non-empty arrow sets times 4 Shift/Space states make 60; Space alone and Shift+Space
    // without arrows add 2.
    EXPECT_EQ(map.size(), 62u);

    struct Case {
        std::set<int> arrows;
        bool shift, space;
        int byte;
    };
    // An arrow byte is 128 plus 1 up, 2 down, 4 left, 8 right, 16 Shift, 32 Space: 128+2+4+32 =
    // 166.
    const std::vector<Case> cases = {
        {{U}, false, false, 129},        {{D}, false, false, 130},      {{L}, false, false, 132},
        {{R}, false, false, 136},        {{D, L}, false, true, 166},    {{D, L}, true, false, 150},
        {{U, D, R}, false, true, 171},   {{U, D, R}, true, false, 155}, {{U, D, L, R}, false, true, 175},
        {{U, D, L, R}, true, true, 191}, {{L, U}, false, false, 133},   {{U, L}, false, false, 133},
        {{}, false, true, 32},           {{}, true, true, 27},
    };
    for (const auto& c : cases) {
        auto it = map.find({c.arrows, c.shift, c.space});
        ASSERT_NE(it, map.end()) << c.byte;
        EXPECT_EQ(it->second, c.byte);
    }
    EXPECT_EQ(map.count({{}, true, false}), 0u);
    EXPECT_EQ(map.count({{}, false, false}), 0u);

    // Every byte from 129 to 191 but the ones of "no arrow" appears once.
    std::set<int> bytes;
    for (const auto& [key, byte] : map) bytes.insert(byte);
    EXPECT_EQ(bytes.size(), 62u);
}

}  // namespace
}  // namespace vontra
