/*
 * Runs tables of input texts through parseInput and compares the bytes that come back with the
 * expected ones. The rows of parseCases go through the overload that returns an InputPattern of
 * whatever length is needed, and those of capacityCases through the one that fills a caller's
 * buffer and returns a count. Further tests check the wild bits kept beside the bytes, the refusal
 * message of a malformed token, and leadingValue. Each table loop names its row with SCOPED_TRACE,
 * so a failure tells which text caused it. Every row is parsed afresh, so rows can be added or
 * moved freely.
 */
#include "input/input_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;

// One text and the bytes it must give; an empty expected list means the text is accepted but
// produces nothing. The input is a UTF-16 string object, so a row can hold a 0 character or a lone
// surrogate.
struct ParseCase {
    const char* name;
    std::u16string input;
    Bytes expected;
};

// The piece carries its own separator where one is needed: repeated(u"-1 ", 100) is 100 numbers,
// while repeated(u"A", 300) is a single token.
std::u16string repeated(const std::u16string& piece, std::size_t times) {
    std::u16string text;
    for (std::size_t index = 0; index < times; ++index) {
        text += piece;
    }
    return text;
}

// Builds the expected side for repeated() when one character gives several bytes: 255 characters
// of three bytes each make 765 bytes.
Bytes repeatedBytes(const Bytes& piece, std::size_t times) {
    Bytes bytes;
    for (std::size_t index = 0; index < times; ++index) {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

// Takes left by value and extends that copy, so neither operand changes and calls can be chained.
Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// 2^64-1, the value at which decimal and hex numbers that are too large both stop.
const Bytes allOnes8{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// -2^63 with the lowest byte first: only the top bit is set, so the 0x80 comes last.
const Bytes int64Minimum{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80};

std::vector<ParseCase> parseCases() {
    // A plain number takes the fewest bytes that hold it, lowest first: 65536 is 0x010000 and
    // gives 00 00 01. A negative one takes four bytes down to -2^31 and eight below that, so
    // -2147483649 is 0xFFFFFFFF7FFFFFFF and gives FF FF FF 7F, then four FF. The row with a 0
    // character passes its length of 10, because a string built from the bare literal would end at
    // that character.
    return {
        // The sample inputs offered by the input box and the documented examples.
        {"sample zero", u"0x00", {0x00}},
        {"sample ascii with cr lf", u"\"ASCII\" 0xD 0xA", {0x41, 0x53, 0x43, 0x49, 0x49, 0x0D, 0x0A}},
        {"sample unicode",
         u"L\"Unicode\"",
         {0x55, 0x00, 0x6E, 0x00, 0x69, 0x00, 0x63, 0x00, 0x6F, 0x00, 0x64, 0x00, 0x65, 0x00}},
        {"sample difference", u"DIFFERENCE", {0x44, 0x49, 0x46, 0x46, 0x45, 0x52, 0x45, 0x4E, 0x43, 0x45}},
        {"hex little endian", u"0x1234", {0x34, 0x12}},
        {"decimal two bytes", u"256", {0x00, 0x01}},
        {"minus one is 32-bit", u"-1", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"mixed tokens", u"0x41 \"BC\" 0", {0x41, 0x42, 0x43, 0x00}},
        {"letters after digits skipped", u"12abc", {0x0C}},
        {"comma is not a separator", u"0x41,0x42", {0x41}},
        {"bare text takes the rest", u"abc 0x41", {0x61, 0x62, 0x63, 0x20, 0x30, 0x78, 0x34, 0x31}},
        {"token after closing quote", u"\"A\"B", {0x41, 0x42}},

        // Nothing to produce.
        {"empty text", u"", {}},
        {"spaces only", u"    ", {}},
        {"empty quote", u"\"\"", {}},
        {"empty wide", u"L\"\"", {}},
        {"empty quote then number", u"\"\" 0x01", {0x01}},
        {"empty wide then number", u"L\"\" 0x01", {0x01}},
        {"lone quote", u"\"", {}},

        // Separators and the end of the text.
        {"runs of spaces", u"  0x1   0x2  ", {0x01, 0x02}},
        {"tab is not a separator", u"\t5", {0x09, 0x35}},
        {"text ends at a 0 character", std::u16string(u"0x01\0 0x02", 10), {0x01}},
        {"unclosed quote takes the rest", u"\"AB 0x01", {0x41, 0x42, 0x20, 0x30, 0x78, 0x30, 0x31}},

        // How numbers are recognised.
        {"upper-case prefix reads decimal zero", u"0X41", {0x00}},
        {"prefix without digits reads zero", u"0x", {0x00}},
        {"prefix with non-hex digit reads zero", u"0xg1", {0x00}},
        {"hex digits in either case", u"0xAbCd", {0xCD, 0xAB}},
        {"leading zeros give no width", u"0x0001", {0x01}},
        {"0x100 needs two bytes", u"0x100", {0x00, 0x01}},
        {"leading zero is not octal", u"012", {0x0C}},
        {"plus sign", u"+5", {0x05}},
        {"minus zero", u"-0", {0x00}},
        {"sign without digits is text", u"- 1", {0x2D, 0x20, 0x31}},
        {"letter then digits is text", u"a1", {0x61, 0x31}},
        {"L alone is text", u"L", {0x4C}},
        {"L not followed by quote is text", u"Lx\"y\"", {0x4C, 0x78, 0x22, 0x79, 0x22}},
        {"quoted L quote sets both flags", u"\"L\"x", {0x78, 0x00}},
        {"quoted L alone is the letter", u"\"L\"", {0x4C}},
        {"quoted L then a number", u"\"L\" 0x41", {0x4C, 0x41}},
        {"quoted L quote then a text", u"\"L\"AB\" 0x41", {0x41, 0x00, 0x42, 0x00, 0x41}},

        // Width boundaries.
        {"255", u"255", {0xFF}},
        {"256", u"256", {0x00, 0x01}},
        {"0xFF", u"0xFF", {0xFF}},
        {"65535", u"65535", {0xFF, 0xFF}},
        {"65536", u"65536", {0x00, 0x00, 0x01}},
        {"2^24-1", u"16777215", {0xFF, 0xFF, 0xFF}},
        {"2^24", u"16777216", {0x00, 0x00, 0x00, 0x01}},
        {"2^32-1", u"4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"2^32 needs a fifth byte", u"4294967296", {0x00, 0x00, 0x00, 0x00, 0x01}},
        {"hex 2^32", u"0x100000000", {0x00, 0x00, 0x00, 0x00, 0x01}},
        {"2^64-1 decimal", u"18446744073709551615", allOnes8},
        {"2^64-1 hex", u"0xFFFFFFFFFFFFFFFF", allOnes8},
        {"2^64 decimal saturates", u"18446744073709551616", allOnes8},
        {"2^64 hex saturates", u"0x10000000000000000", allOnes8},
        {"far past 64 bits saturates", u"999999999999999999999999999999 0x01", allOnes8 + Bytes{0x01}},
        {"many leading zeros are not overflow", u"0x000000000000000000000001", {0x01}},
        {"-2^31 is 32-bit", u"-2147483648", {0x00, 0x00, 0x00, 0x80}},
        {"-2^31-1 becomes 64-bit", u"-2147483649", {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"-2^32 is 64-bit", u"-4294967296", {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"-2^63", u"-9223372036854775808", int64Minimum},
        {"below -2^63 saturates", u"-9223372036854775809", int64Minimum},
        {"far below saturates", u"-99999999999999999999999", int64Minimum},

        // Narrow text is UTF-8; the cursor moves by the characters consumed.
        {"two-byte character", u"\"\u00E9\"", {0xC3, 0xA9}},
        {"three-byte character", u"\"\u20AC\"", {0xE2, 0x82, 0xAC}},
        {"surrogate pair", u"\"\U0001F600\"", {0xF0, 0x9F, 0x98, 0x80}},
        {"lone surrogate becomes question mark", std::u16string{u'"', char16_t{0xD800}, u'"'}, {0x3F}},
        {"lone low surrogate in bare text", std::u16string{char16_t{0xDC00}, u'A'}, {0x3F, 0x41}},
        {"token after multibyte text", u"\"\u00E9\"0x41", {0xC3, 0xA9, 0x41}},
        {"bare multibyte text", u"\u00E9t\u00E9", {0xC3, 0xA9, 0x74, 0xC3, 0xA9}},
        {"wide surrogate pair", u"L\"\U0001F600\"", {0x3D, 0xD8, 0x00, 0xDE}},
        {"wide high byte", u"L\"\u20AC\"", {0xAC, 0x20}},

        // A pattern has no capacity: every token of a long text gives its bytes.
        {"bare text past 256", repeated(u"A", 300), Bytes(300, 0x41)},
        {"300 numbers", repeated(u"0x01 ", 300), Bytes(300, 0x01)},
        {"long quote then a number", u"\"" + repeated(u"A", 257) + u"\" 0x01",
         Bytes(257, 0x41) + Bytes{0x01}},
        {"three bytes for each character", repeated(u"\u20AC", 255), repeatedBytes({0xE2, 0x82, 0xAC}, 255)},
        {"four bytes for each minus one", repeated(u"-1 ", 100), Bytes(400, 0xFF)},
    };
}

TEST(ParseInput, ProducesTheBytesOfEachCase) {
    for (const ParseCase& row : parseCases()) {
        SCOPED_TRACE(row.name);
        const InputPattern pattern = parseInput(row.input);
        // Stops before the iterators below are moved by count, which would be undefined past the
        // end of the vector.
        ASSERT_GE(pattern.bytes.size(), pattern.count);
        // Holds for an empty text too: bytes is padded to a minimum length, so count, not
        // bytes.size(), tells how much the text produced.
        ASSERT_GE(pattern.bytes.size(), InputPattern::LEADING_BYTES);
        EXPECT_EQ(
            Bytes(pattern.bytes.begin(), pattern.bytes.begin() + static_cast<std::ptrdiff_t>(pattern.count)),
            row.expected);
        // When count fills the vector the range is empty and all_of is true, so long patterns pass
        // without any padding.
        EXPECT_TRUE(std::all_of(pattern.bytes.begin() + static_cast<std::ptrdiff_t>(pattern.count),
                                pattern.bytes.end(), [](Byte value) { return value == 0; }))
            << "bytes past the count must stay zero";
        EXPECT_FALSE(pattern.masked()) << "an old input matches only its own bytes";
        EXPECT_TRUE(pattern.refusal.empty());
    }
}

// The entry point with a capacity, at the 256 bytes of a fixed buffer.
std::vector<ParseCase> capacityCases() {
    // A token that does not fit ends the parse. After 255 letters, 0x0102 still gives its low byte
    // 02, but a two-byte character is dropped whole, and the 0x01 after it is not written although
    // one byte is free. Wide text is cut between units: 0x01 and 127 units make 255 bytes, and the
    // last byte stays unused. A surrogate pair needs four bytes, so after 1 + 126 * 2 = 253
    // neither half is written.
    return {
        {"bare text of exactly 256", repeated(u"A", 256), Bytes(256, 0x41)},
        {"bare text cut at 256", repeated(u"A", 300), Bytes(256, 0x41)},
        {"quote closing at the capacity", u"\"" + repeated(u"A", 256) + u"\" 0x01", Bytes(256, 0x41)},
        {"quote cut at the capacity", u"\"" + repeated(u"A", 257) + u"\"", Bytes(256, 0x41)},
        {"numbers filling the capacity", repeated(u"-1 ", 64), Bytes(256, 0xFF)},
        {"numbers past the capacity", repeated(u"-1 ", 65), Bytes(256, 0xFF)},
        {"number cut at the capacity", u"\"" + repeated(u"A", 255) + u"\"0x0102 0x03",
         Bytes(255, 0x41) + Bytes{0x02}},
        {"multibyte character not split at the capacity", u"\"" + repeated(u"A", 255) + u"\u00E9\" 0x01",
         Bytes(255, 0x41)},
        {"wide text filling the capacity", u"L\"" + repeated(u"A", 128) + u"\"",
         repeatedBytes({0x41, 0x00}, 128)},
        {"wide text that does not fit", u"L\"" + repeated(u"A", 129) + u"\" 0x01",
         repeatedBytes({0x41, 0x00}, 128)},
        {"wide text with an odd byte left", u"0x01 L\"" + repeated(u"A", 128) + u"\" 0x02",
         Bytes{0x01} + repeatedBytes({0x41, 0x00}, 127)},
        {"wide surrogate pair not split at the capacity", u"0x01 L\"" + repeated(u"A", 126) + u"\U0001F600\"",
         Bytes{0x01} + repeatedBytes({0x41, 0x00}, 126)},
    };
}

TEST(ParseInput, CutsAtTheCapacityOfAFixedBuffer) {
    for (const ParseCase& row : capacityCases()) {
        SCOPED_TRACE(row.name);
        // This overload reports only a count, so the buffer must really hold the capacity passed
        // with it.
        Bytes output(patternCapacity, 0);
        const Size count = parseInput(row.input, output.data(), patternCapacity);
        // A larger count would make the range below run past the end of output, so the test has to
        // stop here.
        ASSERT_LE(count, patternCapacity);
        EXPECT_EQ(Bytes(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(count)), row.expected);
    }
}

// The searched-only forms and the typed values: the bytes and, beside them,
// the bits of each byte that match anything.
TEST(ParseInput, ReadsHexCaseFreeAndTypedTokens) {
    // bytes and wildBits run in parallel, one entry each per produced byte; a bit set in wildBits
    // matches either value, and the same bit in bytes is expected to be 0.
    struct MaskCase {
        const char* name;
        std::u16string input;
        Bytes bytes;
        Bytes wildBits;
    };
    // A ? makes four bits wild: ?8 gives 08 with F0, and 4? gives 40 with 0F. In case-free text g
    // is 0x67 and G is 0x47, which differ only in bit 0x20, so 47 is kept with 20 wild; digits,
    // signs and non-ASCII bytes stay fixed. Typed values have the width and byte order of their
    // type: u32be:258 is 00 00 01 02, f32le:1.5 is 0x3FC00000 lowest byte first, and one minute
    // past 1970 is 60, or 3C.
    const MaskCase cases[] = {
        {"hex pairs", u"X\"7f454c46\"", {0x7F, 0x45, 0x4C, 0x46}, {0, 0, 0, 0}},
        {"hex pairs with spaces", u"X\"7F 45  4c46\"", {0x7F, 0x45, 0x4C, 0x46}, {0, 0, 0, 0}},
        {"signature with wildcards",
         u"X\"48 8B ?? ?? 89 5C 24 ?8\"",
         {0x48, 0x8B, 0x00, 0x00, 0x89, 0x5C, 0x24, 0x08},
         {0, 0, 0xFF, 0xFF, 0, 0, 0, 0xF0}},
        {"high nibble fixed", u"X\"4?\"", {0x40}, {0x0F}},
        {"empty hex", u"X\"\" 0x01", {0x01}, {0}},
        {"unclosed hex takes the rest", u"X\"41 42", {0x41, 0x42}, {0, 0}},
        {"hex then a quoted token right after", u"X\"41\"\"B\"", {0x41, 0x42}, {0, 0}},
        {"case-free text", u"I\"gLi-1\"", {0x47, 0x4C, 0x49, 0x2D, 0x31}, {0x20, 0x20, 0x20, 0, 0}},
        {"case-free non-ASCII stays fixed", u"I\"\u00E9a\"", {0xC3, 0xA9, 0x41}, {0, 0, 0x20}},
        {"mixed with old tokens",
         u"\"ELF\" X\"?? 02\" 0x90",
         {0x45, 0x4C, 0x46, 0x00, 0x02, 0x90},
         {0, 0, 0, 0xFF, 0, 0}},
        {"u32be", u"u32be:258", {0x00, 0x00, 0x01, 0x02}, {0, 0, 0, 0}},
        {"i16le negative", u"i16le:-2", {0xFE, 0xFF}, {0, 0}},
        {"f32le", u"f32le:1.5", {0x00, 0x00, 0xC0, 0x3F}, {0, 0, 0, 0}},
        {"f64be minus zero", u"f64be:-0", {0x80, 0, 0, 0, 0, 0, 0, 0}, Bytes(8, 0)},
        {"u8 in hex", u"u8:0xFF", {0xFF}, {0}},
        {"typed values in a row", u"u16le:1 i8:-1", {0x01, 0x00, 0xFF}, {0, 0, 0}},
        {"utf16le character", u"utf16le:\u20AC", {0xAC, 0x20}, {0, 0}},
        {"a time with T", u"time32le:1970-01-01T00:01:00", {0x3C, 0, 0, 0}, {0, 0, 0, 0}},
        {"binary", u"binary:01000001", {0x41}, {0}},
        // Not of the new forms: read as before.
        {"lower-case x is bare text", u"x\"41\"", {0x78, 0x22, 0x34, 0x31, 0x22}, Bytes(5, 0)},
        {"X without a quote is bare text", u"X41", {0x58, 0x34, 0x31}, Bytes(3, 0)},
        {"no type before the colon",
         u"u33:1 0x01",
         {0x75, 0x33, 0x33, 0x3A, 0x31, 0x20, 0x30, 0x78, 0x30, 0x31},
         Bytes(10, 0)},
        {"a number with a colon after", u"12:30", {0x0C}, {0}},
    };
    for (const MaskCase& row : cases) {
        SCOPED_TRACE(row.name);
        const InputPattern pattern = parseInput(row.input);
        EXPECT_TRUE(pattern.refusal.empty()) << pattern.refusal;
        const auto count = static_cast<std::ptrdiff_t>(pattern.count);
        EXPECT_EQ(Bytes(pattern.bytes.begin(), pattern.bytes.begin() + count), row.bytes);
        // Cut at the same count as the bytes, so wildBits must have an entry for every produced
        // byte, even when all of them are 0.
        EXPECT_EQ(Bytes(pattern.wildBits.begin(), pattern.wildBits.begin() + count), row.wildBits);
        // The new syntax alone does not make a pattern masked: X"7f454c46" has every bit fixed and
        // must report false.
        EXPECT_EQ(pattern.masked(),
                  std::any_of(row.wildBits.begin(), row.wildBits.end(), [](Byte wild) { return wild != 0; }));
    }
}

TEST(ParseInput, RefusesMalformedHexAndValuesOutOfRange) {
    // The refusal is compared word for word, so a change to the wording of a message has to be
    // made here as well.
    struct RefusalCase {
        const char* name;
        std::u16string input;
        std::string refusal;
    };
    // Characters are counted from 1 over the whole text, not within the token: in 0x01 X"123 45"
    // the X is character 6, the digits start at 8, and the 3 left without a partner is character
    // 10.
    const RefusalCase cases[] = {
        {"odd digit count", u"X\"48 8B 4\"",
         "X\"...\" takes whole bytes, two digits each: the digit at character 9 has no second one."},
        {"odd run before a space", u"0x01 X\"123 45\"",
         "X\"...\" takes whole bytes, two digits each: the digit at character 10 has no second one."},
        {"a letter that is no digit", u"X\"4g\"", "X\"...\" takes hex digits and ?: character 4 is neither."},
        {"a tab", u"X\"41\t42\"", "X\"...\" takes hex digits and ?: character 5 is neither."},
        {"out of range", u"u8:300",
         "The value does not fit u8: it takes a whole number from 0 to 255, or 0x and at most 2 hex digits."},
        {"a sign unsigned cannot take", u"\"A\" u16be:-1",
         "The value does not fit u16be: it takes a whole number from 0 to 65535, or 0x and at most 4 hex "
         "digits."},
        {"no value", u"i8:",
         "The value does not fit i8: it takes a whole number from -128 to 127, or 0x and at most 2 hex "
         "digits."},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        const InputPattern pattern = parseInput(row.input);
        EXPECT_EQ(pattern.refusal, row.refusal);
        // Two of the rows begin with a good token, 0x01 or "A", and its bytes must be dropped as
        // well.
        EXPECT_TRUE(pattern.empty()) << "a refused text gives no bytes at all";
        Bytes output(8, 0xEE);
        // With only a count to return, this overload gives 0 for a refused text, the same as for
        // an empty one.
        EXPECT_EQ(parseInput(row.input, output.data(), output.size()), 0U);
    }
}

TEST(ParseInput, CutsTheNewTokensAtTheCapacity) {
    // Filled with 0xEE so that a byte or wild entry expected to be 0 proves it was written and not
    // merely left over.
    Bytes output(3, 0xEE);
    Bytes wild(3, 0xEE);
    // Four hex pairs and a number meet a capacity of 3: 04 and the 0x05 are cut, while the wild
    // second byte still sets masked.
    const ParsedBytes hex = parseInput(u"X\"01 ?? 03 04\" 0x05", output.data(), wild.data(), 3);
    EXPECT_EQ(hex.count, 3U);
    EXPECT_TRUE(hex.masked);
    EXPECT_EQ(output, (Bytes{0x01, 0x00, 0x03}));
    EXPECT_EQ(wild, (Bytes{0x00, 0xFF, 0x00}));
    // 0x05040302 is stored as 02 03 04 05, and after the 01 only its first two bytes fit.
    const ParsedBytes typed = parseInput(u"0x01 u32le:0x05040302", output.data(), wild.data(), 3);
    EXPECT_EQ(typed.count, 3U);
    // The flag belongs to this call alone; the call before it, on the same buffers, reported true.
    EXPECT_FALSE(typed.masked);
    EXPECT_EQ(output, (Bytes{0x01, 0x02, 0x03}));
}

TEST(ParseInput, NeverWritesPastASmallCapacity) {
    struct SmallCase {
        const char* name;
        std::u16string input;
        Size capacity;
        Bytes expected;
    };
    // A number may be cut at any byte, a character may not: after A two bytes are left, too few
    // for the three of U+20AC. With a capacity of 5, two wide units take four bytes and the fifth
    // is left untouched.
    const SmallCase cases[] = {
        {"zero capacity", u"0x41", 0, {}},
        {"number cut", u"0x11223344", 3, {0x44, 0x33, 0x22}},
        {"narrow cut", u"\"ABCDEF\"", 4, {0x41, 0x42, 0x43, 0x44}},
        {"multibyte kept whole", u"A\u20AC", 3, {0x41}},
        {"wide cut on a unit", u"L\"ABC\"", 5, {0x41, 0x00, 0x42, 0x00}},
    };
    for (const SmallCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The 16 extra bytes catch a write past the capacity inside memory the test owns, and they
        // keep data() pointing at real storage when the capacity is 0.
        Bytes output(row.capacity + 16, 0xEE);
        const Size count = parseInput(row.input, output.data(), row.capacity);
        ASSERT_LE(count, row.capacity);
        EXPECT_EQ(Bytes(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(count)), row.expected);
        // Covers the unused part of the capacity as well as the guard bytes, so this overload may
        // not pad its output with zeros.
        EXPECT_TRUE(std::all_of(output.begin() + static_cast<std::ptrdiff_t>(count), output.end(),
                                [](Byte value) { return value == 0xEE; }))
            << "bytes past the count must be left as they were";
    }
}

TEST(InputPattern, LeadingValueIsZeroExtendedLittleEndian) {
    // byteCount is how many leading bytes are read as one number, whatever tokens they came from.
    struct ValueCase {
        const char* name;
        std::u16string input;
        std::size_t byteCount;
        std::uint64_t expected;
    };
    // The first byte is the lowest: DIFFERENCE begins 44 49 46 46, which reads as 0x46464944, and
    // 0x10 0x20 reads as 0x2010. 0x1122334455 is stored as 55 44 33 22 11, so its first four bytes
    // give 0x22334455. Patterns shorter than byteCount, down to the empty one, read as if zeros
    // followed.
    const ValueCase cases[] = {
        {"two tokens as an address", u"0x10 0x20", 8, 0x2010},
        {"decimal address", u"4096", 8, 0x1000},
        {"difference key", u"DIFFERENCE", 4, 0x46464944},
        {"difference key as a number", u"0x46464944", 4, 0x46464944},
        {"short text is zero-extended", u"\"DI\"", 4, 0x4944},
        {"64-bit address", u"0x7f0012345678", 8, 0x7f0012345678},
        {"only the first four bytes", u"0x1122334455", 4, 0x22334455},
        {"empty pattern", u"", 8, 0},
    };
    for (const ValueCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parseInput(row.input).leadingValue(row.byteCount), row.expected);
    }
}

} // namespace
} // namespace tav
