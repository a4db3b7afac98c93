/*
 * Checks the texts of the position, size and value fields and the offset width chosen from two
 * buffer sizes. The functions take plain numbers and bytes, so neither a window nor a file is
 * needed. Each test walks a table of cases; SCOPED_TRACE names the case that failed, and EXPECT
 * lets the others still run. The single formatters come first, and the last test checks how
 * composeStatus joins them for one selection. The UTF-16 results pass through narrow so that they
 * compare and print as plain strings.
 */
#include "commands/status_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

// Turns each unit outside ASCII into '?' instead of dropping it, so an unexpected character shows
// up as a mismatch. No expected text contains a '?'.
std::string narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t unit : text) {
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    }
    return out;
}

// The width follows the size itself, not the last offset: 0x10000 bytes end at offset 0xFFFF,
// which fits in two bytes, yet three are expected. Two is the least, even for empty buffers.
TEST(StatusText, OffsetSizeIsTheBytesTheLargerBufferNeeds) {
    const struct {
        const char* name;
        Size upper;
        Size lower;
        std::int32_t expected;
    } cases[] = {
        {"both empty", 0, 0, 2},
        {"0xFFFF still two bytes", 0xFFFF, 0, 2},
        {"0x10000 needs three", 0x10000, 0, 3},
        {"0xFFFFFF still three", 0, 0xFFFFFF, 3},
        {"0x1000000 needs four", 0x1000000, 0, 4},
        {"the larger decides, whichever pane it is", 0x10, 0x2000000, 4},
        {"0xFFFFFFFF still four", 0xFFFFFFFF, 1, 4},
        {"0x100000000 needs five", 0x100000000, 0, 5},
        {"0x1000000000000 needs seven", 0, 0x1000000000000, 7},
        {"all ones needs eight", ~Size{0}, 0, 8},
    };
    for (const auto& sizeCase : cases) {
        SCOPED_TRACE(sizeCase.name);
        EXPECT_EQ(offsetSizeFor(sizeCase.upper, sizeCase.lower), sizeCase.expected);
        // The same sizes swapped: the result must not depend on which pane holds the larger
        // buffer.
        EXPECT_EQ(offsetSizeFor(sizeCase.lower, sizeCase.upper), sizeCase.expected);
    }
}

// Short addresses are padded with zeros to four digits, as 0x1F becomes 001F; longer ones keep all
// their digits, up to sixteen.
TEST(StatusText, PositionHasAtLeastFourUpperCaseDigits) {
    const struct {
        Address address;
        const char* expected;
    } cases[] = {
        {0, "0000"},
        {0x1F, "001F"},
        {0xABCD, "ABCD"},
        {0x12345, "12345"},
        {0x7FFDDEADBEEF, "7FFDDEADBEEF"},
        {~Address{0}, "FFFFFFFFFFFFFFFF"},
    };
    for (const auto& positionCase : cases) {
        SCOPED_TRACE(positionCase.expected);
        EXPECT_EQ(narrow(positionText(positionCase.address)), positionCase.expected);
    }
}

// The unit is chosen from the exact count, before rounding. So 1048575 is still below the step to
// M and prints as 1024.00 K, though 1048576 prints as 1.00 M. Bytes last up to 16383, K and M have
// two decimals and G three. G is the largest unit here, so 2^40 gives 1024.000 G.
TEST(StatusText, FormatSizeUnitsAndRounding) {
    const struct {
        Size count;
        const char* expected;
    } cases[] = {
        {0, "0 B"},
        {16383, "16383 B"},
        {16384, "16.00 K"},
        {100000, "97.66 K"},
        {1048575, "1024.00 K"},
        {1048576, "1.00 M"},
        {0x2000000, "32.00 M"},
        {0x3FFFFFFF, "1024.00 M"},
        {0x40000000, "1.000 G"},
        {0xFFFFFFFF, "4.000 G"},
        {0x100000000, "4.000 G"},
        {Size{1} << 40, "1024.000 G"},
    };
    for (const auto& sizeCase : cases) {
        SCOPED_TRACE(sizeCase.expected);
        EXPECT_EQ(narrow(formatSize(sizeCase.count)), sizeCase.expected);
    }
}

// A length of 1 is just the cursor, so the buffer size is of more use there. A length of 0 counts
// the same way, as it stands for a length that wrapped around. The last case has a buffer size of
// 0 and shows that a longer selection is not cut to the buffer.
TEST(StatusText, SizeFieldShowsTheBufferSizeForTheCursor) {
    const struct {
        const char* name;
        Size selectionLength;
        Size bufferSize;
        const char* expected;
    } cases[] = {
        {"one byte shows the buffer size", 1, 0x2000000, "32.00 M"},
        {"a wrapped-around length of 0 shows the buffer size", 0, 100, "100 B"},
        {"two bytes show the selection", 2, 0x2000000, "2 B"},
        {"a long selection", 0x100000, 0x2000000, "1.00 M"},
        {"a selection past 4 GiB", 0x140000000, 0, "5.000 G"},
    };
    for (const auto& sizeCase : cases) {
        SCOPED_TRACE(sizeCase.name);
        EXPECT_EQ(narrow(sizeText(sizeCase.selectionLength, sizeCase.bufferSize)), sizeCase.expected);
    }
}

// At most four bytes count, lowest first: 0x34, 0x12 gives 0x1234. Only decimal reads the 32 bits
// as signed, so four 0xFF bytes are -1 there but FFFFFFFFh in hex. A base other than 2, 8 or 10
// falls back to hex, and no bytes give an empty text, not a zero.
TEST(StatusText, ValueInEachBase) {
    // Parentheses matter here: with braces this would be a string of two characters, not 32 ones.
    const std::string thirtyTwoOnes(32, '1');
    const struct {
        const char* name;
        std::vector<Byte> bytes;
        std::int32_t baseNumber;
        std::string expected;
    } cases[] = {
        {"two bytes little-endian", {0x34, 0x12}, 16, "1234h"},
        {"three bytes little-endian", {0x56, 0x34, 0x12}, 16, "123456h"},
        {"only the first four bytes count", {1, 0, 0, 0, 9, 9}, 16, "1h"},
        {"all ones hex", {0xFF, 0xFF, 0xFF, 0xFF}, 16, "FFFFFFFFh"},
        {"all ones decimal is signed", {0xFF, 0xFF, 0xFF, 0xFF}, 10, "-1"},
        {"all ones octal", {0xFF, 0xFF, 0xFF, 0xFF}, 8, "37777777777o"},
        {"all ones binary", {0xFF, 0xFF, 0xFF, 0xFF}, 2, thirtyTwoOnes + "b"},
        {"zero hex", {0}, 16, "0h"},
        {"zero decimal", {0, 0}, 10, "0"},
        {"zero octal", {0, 0, 0}, 8, "0o"},
        {"zero binary", {0, 0, 0, 0}, 2, "0b"},
        {"most negative decimal", {0, 0, 0, 0x80}, 10, "-2147483648"},
        {"largest positive decimal", {0xFF, 0xFF, 0xFF, 0x7F}, 10, "2147483647"},
        {"binary without leading zeros", {0x05}, 2, "101b"},
        {"octal of 8", {0x08}, 8, "10o"},
        {"an unknown base shows hex", {0x34, 0x12}, 7, "1234h"},
        {"a negative base shows hex", {0xAB}, -16, "ABh"},
        {"nothing read: empty", {}, 16, ""},
    };
    for (const auto& valueCase : cases) {
        SCOPED_TRACE(valueCase.name);
        // In the last case the vector is empty and data() may be null, so a count of 0 has to be
        // answered without touching the pointer.
        EXPECT_EQ(narrow(valueText(valueCase.bytes.data(), valueCase.bytes.size(), valueCase.baseNumber)),
                  valueCase.expected);
    }
}

TEST(StatusText, ComposedFields) {
    // The 0x99 bytes lie beyond each selection below. If they were counted, the value would read
    // 99991234h instead of 1234h.
    const Byte bytes[] = {0x34, 0x12, 0x99, 0x99};
    const struct {
        const char* name;
        Address selectionStart;
        Size selectionLength;
        Size bufferSize;
        Size valueCount;
        StatusTexts expected;
    } cases[] = {
        {"cursor covers one byte", 0x1F, 1, 0x10000, 1, {u"001F", u"64.00 K", u"34h"}},
        {"two-byte selection", 0x12345, 2, 0x10000, 2, {u"12345", u"2 B", u"1234h"}},
        {"the read yields more than the selection: the selection decides",
         0,
         2,
         10,
         4,
         {u"0000", u"2 B", u"1234h"}},
        {"at the end of the data the value is empty", 0x100, 1, 0x100, 0, {u"0100", u"256 B", u""}},
        {"wrapped-around selection length reads nothing", 5, 0, 10, 0, {u"0005", u"10 B", u""}},
    };
    for (const auto& statusCase : cases) {
        SCOPED_TRACE(statusCase.name);
        // All cases share the same bytes; valueCount says how many of them the read is taken to
        // have yielded. The value uses no more than that and no more than the selection covers.
        const StatusTexts texts = composeStatus(statusCase.selectionStart, statusCase.selectionLength,
                                                statusCase.bufferSize, bytes, statusCase.valueCount, 16);
        EXPECT_EQ(narrow(texts.position), narrow(statusCase.expected.position));
        EXPECT_EQ(narrow(texts.size), narrow(statusCase.expected.size));
        EXPECT_EQ(narrow(texts.value), narrow(statusCase.expected.value));
    }
    EXPECT_EQ(valueByteCount(0), 0U);
    EXPECT_EQ(valueByteCount(3), 3U);
    // The low 32 bits of this length are 0, so narrowing it before the limit of four is applied
    // would give 0.
    EXPECT_EQ(valueByteCount(0x100000000), 4U);
}

} // namespace
} // namespace tav
