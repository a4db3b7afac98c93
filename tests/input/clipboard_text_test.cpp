/*
 * Checks bytes written to clipboard text as hex pairs and pasted text read back, where text made
 * up wholly of hex pairs is taken as such before the input language is tried.
 */
#include "input/clipboard_text.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(ClipboardTextTest, BytesAreWrittenAsSpacedHexPairs) {
    EXPECT_EQ(hexPairsText({0x7F, 0x45, 0x4C, 0x46}), "7F 45 4C 46");
    EXPECT_EQ(hexPairsText({0x00, 0xAB}), "00 AB");
    EXPECT_EQ(hexPairsText({}), "");
}

TEST(ClipboardTextTest, TextOfHexPairsIsBytesAndAnyOtherIsThePatternLanguage) {
    using Bytes = std::vector<Byte>;
    struct Case {
        const char16_t* text;
        std::optional<Bytes> bytes;
    };
    // Numbers come out lowest byte first and as short as they fit, so 0x2000 gives 00 20, while -1
    // takes four bytes. Text that yields no bytes gives nullopt, not an empty vector.
    const Case cases[] = {
        {u"7F454C46", Bytes{0x7F, 0x45, 0x4C, 0x46}},
        {u"7F 45 4C 46", Bytes{0x7F, 0x45, 0x4C, 0x46}},
        {u"7f 45\r\n4c\t46\n", Bytes{0x7F, 0x45, 0x4C, 0x46}},
        {u"10", Bytes{0x10}}, // a hex pair, not ten
        {u"90 90", Bytes{0x90, 0x90}},
        // Not hex pairs: the input language.
        {u"0x10 0x2000", Bytes{0x10, 0x00, 0x20}},
        {u"7F4", Bytes{0x07}}, // an odd digit: the decimal 7, the rest of the token skipped
        {u"7 F", Bytes{0x07, 'F'}},
        {u"\"AB\" 0xD", Bytes{'A', 'B', 0x0D}},
        {u"ELF file", Bytes{'E', 'L', 'F', ' ', 'f', 'i', 'l', 'e'}},
        {u"\tELF file\r\n", Bytes{'E', 'L', 'F', ' ', 'f', 'i', 'l', 'e'}},
        {u"\"a\nb\"\n", Bytes{'a', '\n', 'b'}},
        {u"-1", Bytes{0xFF, 0xFF, 0xFF, 0xFF}},
        {u"", std::nullopt},
        {u" \n ", std::nullopt},
        {u"\"\"", std::nullopt},
    };
    for (const Case& c : cases) {
        // A failing row is identified by its text's length.
        SCOPED_TRACE(std::u16string(c.text).size());
        EXPECT_EQ(bytesOfClipboardText(c.text), c.bytes);
    }
}

TEST(ClipboardTextTest, LongTextsAreNotCutToTheInputBoxLength) {
    const std::u16string pairs(3000, u'A'); // 1500 pairs of AA
    EXPECT_EQ(bytesOfClipboardText(pairs), std::vector<Byte>(1500, 0xAA));
    // The quotes are not part of the result: 1002 characters give 1000 bytes.
    const std::u16string words = u"\"" + std::u16string(1000, u'x') + u"\"";
    EXPECT_EQ(bytesOfClipboardText(words), std::vector<Byte>(1000, 'x'));
    // The result can be longer than its text: 8 characters become 12 bytes.
    const std::u16string negatives = u"-1 -1 -1";
    EXPECT_EQ(bytesOfClipboardText(negatives), std::vector<Byte>(12, 0xFF));
}

} // namespace
} // namespace tav
