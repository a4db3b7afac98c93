// The one UTF-8/UTF-16 module: what is a character, and what each
// conversion writes where it meets something that is not one.

#include "source/utf_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

using Outcome = DecodedCharacter::Outcome;

// UTF-16 text to UTF-8: a lone surrogate is written as '?'.
struct ToUtf8Case {
    const char* name;
    std::u16string text;
    std::string expected;
};

TEST(Utf16ToUtf8, WritesEachCaseAsItsBytes) {
    const std::vector<ToUtf8Case> cases{
        {"empty", u"", ""},
        {"ASCII", u"Az", "Az"},
        {"two and three bytes", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {"the last character of the basic plane", u"\uFFFF", "\xEF\xBF\xBF"},
        {"a pair is four bytes", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"the last code point", u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {"lone high surrogate before a letter", {char16_t{0xD83D}, u'A'}, "?A"},
        {"lone high surrogate at the end", {u'A', char16_t{0xD83D}}, "A?"},
        {"lone low surrogate", {char16_t{0xDE00}}, "?"},
        {"a pair the wrong way round", {char16_t{0xDE00}, char16_t{0xD83D}}, "??"},
        {"two highs: the first is lone, the second pairs",
         {char16_t{0xD83D}, char16_t{0xD83D}, char16_t{0xDE00}},
         "?\xF0\x9F\x98\x80"},
    };
    for (const ToUtf8Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf16ToUtf8(row.text), row.expected);
    }
}

// UTF-8 bytes to UTF-16: each byte that does not start or continue a
// character is one U+FFFD.
struct ToUtf16Case {
    const char* name;
    std::string bytes;
    // The limit counts UTF-16 units written, not characters or bytes read. U+1F600 needs two
    // units, so after an 'A' it fits a limit of 3 but not one of 2.
    std::size_t maxUnits;
    std::u16string expected;
};

TEST(Utf8ToUtf16, ReadsEachCaseAsItsUnits) {
    // Larger than the output of the rows that use it, so the limit plays no part there.
    constexpr std::size_t any = 100;
    // After a failure the reading goes on just one byte further, so the rest of a broken sequence
    // is tried again and fails byte by byte: E2 82 at the end gives two replacements, and F4 90 80
    // 80, which would be 0x110000, gives four. The letter after an escape is z because a
    // hexadecimal escape swallows the hex digits that follow it, as a letter from a to f would be.
    const std::vector<ToUtf16Case> cases{
        {"ASCII", "Az", any, u"Az"},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", any, u"\u00E9\u20AC\U0001F600"},
        {"the last code point", "\xF4\x8F\xBF\xBF", any, u"\U0010FFFF"},
        {"a stray continuation byte", "a\x80z", any, u"a\uFFFDz"},
        {"a byte that starts nothing", "a\xFFz", any, u"a\uFFFDz"},
        {"overlong two bytes", "\xC0\x80", any, u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", any, u"\uFFFD\uFFFD\uFFFD"},
        {"overlong four bytes", "\xF0\x80\x80\xAF", any, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a surrogate written in UTF-8", "\xED\xA0\x80", any, u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", any, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"three bytes cut at the end", "A\xE2\x82", any, u"A\uFFFD\uFFFD"},
        {"four bytes cut at the end", "\xF0\x9F\x98", any, u"\uFFFD\uFFFD\uFFFD"},
        {"three bytes broken by a letter", "\xE2\x82z", any, u"\uFFFD\uFFFDz"},
        {"a pair that would pass the limit is left out", "A\xF0\x9F\x98\x80", 2, u"A"},
        {"and so is all after it", "A\xF0\x9F\x98\x80z", 2, u"A"},
        {"a pair that fits the limit", "A\xF0\x9F\x98\x80", 3, u"A\U0001F600"},
        {"a replacement takes one unit", "AB\xFF", 3, u"AB\uFFFD"},
        {"no room", "A", 0, u""},
    };
    for (const ToUtf16Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8ToUtf16(row.bytes, row.maxUnits), row.expected);
    }
}

// UTF-8 checked as UTF-8: the same replacement, as UTF-8 bytes.
struct CheckedCase {
    const char* name;
    std::string bytes;
    std::string expected;
};

TEST(WellFormedUtf8, KeepsCharactersAndReplacesEachStrayByte) {
    const std::string replacement = "\xEF\xBF\xBD";
    // The result can be longer than the input, since a replaced byte grows to three: C0 80 is two
    // bytes and comes back as six.
    const std::vector<CheckedCase> cases{
        {"well-formed text comes back as it was", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"overlong two bytes", "\xC0\x80", replacement + replacement},
        {"a surrogate written in UTF-8", "\xED\xA0\x80", replacement + replacement + replacement},
        {"four bytes cut at the end", "z\xF0\x9F\x98", "z" + replacement + replacement + replacement},
    };
    for (const CheckedCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wellFormedUtf8(row.bytes), row.expected);
    }
}

struct DecodeCase {
    const char* name;
    std::u16string units;
    // The code point and the length are 0 unless the outcome is Character.
    Outcome outcome;
    char32_t codePoint;
    // Units the character takes: 1, or 2 for a pair. With 0 for the other outcomes, a loop that
    // advances by the length alone would stand still on them.
    std::size_t length;
};

TEST(DecodeUtf16, TellsACharacterFromALoneOrCutSurrogate) {
    // Cut means that further units could still complete a character, Invalid that they could not.
    // D83D as the last unit may yet get its low half, but D83D before 'A' cannot. Empty text
    // counts as Cut too.
    const std::vector<DecodeCase> cases{
        {"nothing is cut", u"", Outcome::Cut, 0, 0},
        {"one unit", u"Az", Outcome::Character, U'A', 1},
        {"a pair", u"\U0001F600z", Outcome::Character, U'\U0001F600', 2},
        {"a high surrogate as the last unit is cut", {char16_t{0xD83D}}, Outcome::Cut, 0, 0},
        {"a high surrogate before a letter", {char16_t{0xD83D}, u'A'}, Outcome::Invalid, 0, 0},
        {"a low surrogate first", {char16_t{0xDE00}, char16_t{0xD83D}}, Outcome::Invalid, 0, 0},
    };
    for (const DecodeCase& row : cases) {
        SCOPED_TRACE(row.name);
        const DecodedCharacter decoded = decodeUtf16(row.units);
        EXPECT_EQ(decoded.outcome, row.outcome);
        EXPECT_EQ(decoded.codePoint, row.codePoint);
        EXPECT_EQ(decoded.length, row.length);
    }
}

// What is not a character becomes U+FFFD when it is written as UTF-8.
TEST(AppendUtf8, WritesNoSurrogateAndNothingPastTheLastCodePoint) {
    // The first and the last surrogate, and the value one past U+10FFFF.
    for (const char32_t code : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}}) {
        std::string out;
        appendUtf8(out, code);
        EXPECT_EQ(out, "\xEF\xBF\xBD") << std::hex << static_cast<unsigned>(code);
    }
}

TEST(WholeCharacterUnits, NeverEndsBetweenTheTwoHalvesOfAPair) {
    // The pair takes the units at 2 and 3. A limit of 3 would fall between them and goes back to
    // 2, a limit of 4 keeps both, and a limit of 10 is brought down to the length of the text.
    const std::u16string pairAtTwo = u"AB\U0001F600";
    EXPECT_EQ(wholeCharacterUnits(pairAtTwo, 3), 2u);
    EXPECT_EQ(wholeCharacterUnits(pairAtTwo, 4), 4u);
    EXPECT_EQ(wholeCharacterUnits(pairAtTwo, 10), 4u);
    EXPECT_EQ(wholeCharacterUnits(pairAtTwo, 2), 2u);
    // A lone high surrogate at the limit splits nothing.
    const std::u16string loneHigh{u'A', char16_t{0xD83D}, u'B'};
    // The unit after the limit is 'B', not a low surrogate, so the limit of 2 stands and D83D is
    // kept.
    EXPECT_EQ(wholeCharacterUnits(loneHigh, 2), 2u);
}

} // namespace
} // namespace tav
