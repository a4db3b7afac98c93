// Typed numbers for a scan: the tolerance a float gets from its digits or
// after ~, the integer ranges the inspector's rows keep, and the narrowing
// words with what each takes.

#include "scan/scan_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tav {
namespace {

// An unknown name is noted as a failure and a default type returned, since a gtest ASSERT cannot
// be used in a function that returns a value.
InspectType typeNamed(std::string_view name) {
    const auto type = scanTypeNamed(name);
    EXPECT_TRUE(type.has_value()) << name;
    return type.value_or(InspectType{});
}

TEST(ScanValue, TheScanTypesAreTheInspectorsNumbers) {
    for (const std::string_view name :
         {"u8", "i8", "u16le", "i16be", "u32be", "i32le", "u64le", "i64be", "f32le", "f64be"}) {
        EXPECT_TRUE(scanTypeNamed(name).has_value()) << name;
    }
    // None of these is a scan type: i32 lacks its byte order, and the inspector's text, time and
    // binary rows are not numbers to scan for.
    for (const std::string_view name : {"utf8", "time32le", "binary", "i32", "float"}) {
        EXPECT_FALSE(scanTypeNamed(name).has_value()) << name;
    }
}

TEST(ScanValue, AFloatMatchesWithinHalfItsLastDigitOrTheNamedTolerance) {
    struct Case {
        std::string_view text;
        double value;
        double tolerance;
    };
    // Without ~ the tolerance is half a unit of the last typed digit, scaled by the exponent. In
    // 2.50e3 that digit is worth 0.01 * 1000 = 10, which gives 5; in -0.125 it is worth 0.001,
    // which gives 0.0005. A number after ~ is taken as it stands.
    const Case cases[] = {
        {"1.5", 1.5, 0.05},      {"100", 100, 0.5},       {"-0.125", -0.125, 0.0005},
        {"2.50e3", 2500, 5},     {"1.5~0.01", 1.5, 0.01}, {"7 ~ 2", 7, 2},
        {"1e-3", 0.001, 0.0005}, {"inf", INFINITY, 0},    {"+3.25E+2", 325, 0.5},
    };
    for (const Case& c : cases) {
        const ParsedCondition parsed = parseScanNumber(typeNamed("f64le"), c.text);
        ASSERT_TRUE(parsed.accepted()) << c.text << ": " << parsed.refusal;
        EXPECT_DOUBLE_EQ(parsed.condition.first.value, c.value) << c.text;
        // The margin shrinks with the tolerance, so small ones are checked as strictly as large
        // ones. For inf it is 0 and the tolerance must be exactly 0.
        EXPECT_NEAR(parsed.condition.first.tolerance, c.tolerance, c.tolerance * 1e-9) << c.text;
    }
    // NaN equals nothing, itself included, so it cannot stand in the table above.
    EXPECT_TRUE(std::isnan(parseScanNumber(typeNamed("f32le"), "nan").condition.first.value));
}

TEST(ScanValue, ANumberTheTypeCannotTakeIsRefusedWithWhatItTakes) {
    struct Case {
        std::string_view type;
        std::string_view text;
    };
    // 256 is one past the top of u8, and 0x12345 needs 17 bits where i16 has 16. A tolerance must
    // follow its ~, must not be negative, and is refused for an integer.
    const Case refusals[] = {{"u8", "256"},        {"u8", "-1"},      {"i32le", "1.5"},
                             {"i16le", "0x12345"}, {"u32le", ""},     {"f32le", "x"},
                             {"f64le", "1.5~-1"},  {"f64le", "1.5~"}, {"i8", "5~1"}};
    for (const Case& c : refusals) {
        const ParsedCondition parsed = parseScanNumber(typeNamed(c.type), c.text);
        EXPECT_FALSE(parsed.accepted()) << c.type << " " << c.text;
        // A refusal names either the type or the tolerance, depending on which part of the text
        // was wrong.
        EXPECT_TRUE(parsed.refusal.find(std::string(c.type)) != std::string::npos ||
                    parsed.refusal.find("tolerance") != std::string::npos)
            << parsed.refusal;
    }
    // The inspector's forms: -1 and 0xFF name the same i8 bits; big-endian bits read as typed.
    EXPECT_EQ(parseScanNumber(typeNamed("i8"), "-1").condition.first.bits, 0xFFu);
    EXPECT_EQ(parseScanNumber(typeNamed("i8"), "0xFF").condition.first.bits, 0xFFu);
    EXPECT_EQ(parseScanNumber(typeNamed("u16be"), "0x1234").condition.first.bits, 0x1234u);
}

TEST(ScanValue, TheNarrowingWordsAndWhatTheyTake) {
    struct Case {
        std::string_view text;
        ScanTest test;
        std::uint64_t first;
        std::uint64_t second;
    };
    // Operands are kept as the bits of the type's width, not widened by sign: -2 as i32 is
    // 0xFFFFFFFE, with the upper half of the 64 bits zero. between keeps its two numbers in the
    // order typed, and an operand a word does not take stays 0.
    const Case cases[] = {
        {"= 5", ScanTest::Equal, 5, 0},
        {"=5", ScanTest::Equal, 5, 0},
        {"!= 5", ScanTest::NotEqual, 5, 0},
        {"> -2", ScanTest::Greater, 0xFFFFFFFE, 0},
        {"< 0x10", ScanTest::Less, 16, 0},
        {"between 9 3", ScanTest::Between, 9, 3},
        {"changed", ScanTest::Changed, 0, 0},
        {"unchanged", ScanTest::Unchanged, 0, 0},
        {"increased", ScanTest::Increased, 0, 0},
        {"decreased", ScanTest::Decreased, 0, 0},
        {"increased by 7", ScanTest::IncreasedBy, 7, 0},
        {" decreased by 1 ", ScanTest::DecreasedBy, 1, 0},
    };
    for (const Case& c : cases) {
        const ParsedCondition parsed = parseNarrowing(typeNamed("i32le"), c.text);
        ASSERT_TRUE(parsed.accepted()) << c.text << ": " << parsed.refusal;
        EXPECT_EQ(parsed.condition.test, c.test) << c.text;
        EXPECT_EQ(parsed.condition.first.bits, c.first) << c.text;
        EXPECT_EQ(parsed.condition.second.bits, c.second) << c.text;
    }
    // Numbers missing or too many, a word run together with by, an unknown word, a fraction for an
    // integer, and 3000000000, which is above the i32 limit of 2147483647.
    for (const std::string_view text : {"", "=", "between 1", "changed 5", "increased by", "increasedby 3",
                                        "bigger 3", "= 1.5", "> 3000000000"}) {
        EXPECT_FALSE(parseNarrowing(typeNamed("i32le"), text).accepted()) << text;
    }
}

} // namespace
} // namespace tav
