/*
 * Checks the UTF-8 test on text that must pass, a genuine replacement character included, and on
 * malformed bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/codepoints.h"

TEST(Codepoints, ValidUtf8IsWellFormedThroughout) {
    // The last entry would decode to 0x110000, one past the highest code point, 0x10FFFF.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"žluťoučký kůň \xF0\x9F\x90\xB4", true},
        {"a real replacement character \xEF\xBF\xBD", true},
        {"a lone Latin-1 byte \xE1", false},
        {"a stray continuation byte \x80", false},
        {"cut short \xC5", false},
        {"an overlong form \xC0\xAF", false},
        {"a surrogate \xED\xA0\x80", false},
        {"past the last code point \xF4\x90\x80\x80", false},
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(vontra::is_valid_utf8(text), valid) << text;
}
