// The insert and delete lines of a script: each insert line's bytes, read
// back by the input language, continue where the one before ended.

#include "patches/patch_script.h"

#include "input/input_parser.h"
#include "source/utf_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace tav {
namespace {

TEST(ScriptLines, InsertLinesCarryTheBytesInPiecesThatFollowEachOther) {
    // Random bytes with a long zero run and a long run of one byte, which a
    // write would make a fill of and an insert cannot.
    std::vector<Byte> bytes;
    unsigned seed = 7;
    for (int at = 0; at < 600; ++at) {
        seed = seed * 1103515245 + 12345;
        bytes.push_back(static_cast<Byte>(seed >> 16));
    }
    bytes.insert(bytes.begin() + 100, 40, 0x00);
    bytes.insert(bytes.begin() + 300, 40, 0x41);
    std::string text;
    appendInsertLines(0x100, bytes.data(), bytes.size(), text);

    std::istringstream lines(text);
    std::vector<Byte> inserted;
    for (std::string select, insert; std::getline(lines, select) && std::getline(lines, insert);) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "select 0x%zX 0", 0x100 + inserted.size());
        EXPECT_EQ(select, expected);
        ASSERT_EQ(insert.rfind("insert ", 0), 0U) << insert;
        const std::string input = insert.substr(7);
        EXPECT_LE(input.size(), 255U);
        const InputPattern pattern = parseInput(utf8ToUtf16(input, input.size()));
        ASSERT_GT(pattern.count, 0U) << input;
        inserted.insert(inserted.end(), pattern.bytes.begin(),
                        pattern.bytes.begin() + static_cast<std::ptrdiff_t>(pattern.count));
    }
    EXPECT_EQ(inserted, bytes);
}

TEST(ScriptLines, ADeleteIsItsSelectionAndOneLine) {
    std::string text;
    appendDeleteLines(0x1F, 300, text);
    EXPECT_EQ(text, "select 0x1F 300\ndelete\n");
}

} // namespace
} // namespace tav
