// The expression language worked out over a small structure: each case is
// an expression as a value instance and the text the listing shows for it.

#include "tests/structure/structure_test_support.h"

#include <gtest/gtest.h>

namespace tav::test {
namespace {

// a = 5, b = 0x0102, s = "abc", items = 7 8 9.
const std::string FIELDS = R"(meta:
  id: t
  endian: le
seq:
  - id: a
    type: u1
  - id: b
    type: u2
  - id: s
    type: str
    size: 3
    encoding: ASCII
  - id: items
    type: u1
    repeat: expr
    repeat-expr: 3
enums:
  color:
    1: red
    2: green
instances:
  x:
    value: )";

// Nine bytes, which is what _io.size gives. The number b is little endian, so 02 01 reads as
// 0x0102, or 258.
const std::vector<Byte> DATA{0x05, 0x02, 0x01, 'a', 'b', 'c', 7, 8, 9};

struct ExpressionCase {
    const char* expression;
    const char* shown;
};

class ExpressionValue : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(ExpressionValue, ShowsAsExpected) {
    // FIELDS stops right after "value: ", so the expression completes the definition. The single
    // quotes make it a plain YAML string, whatever colons, brackets or double quotes it holds, so
    // a case may not contain a single quote itself.
    const Listing listing = listOver(FIELDS + "'" + GetParam().expression + "'\n", DATA);
    ASSERT_EQ(listing.loadError, "");
    ASSERT_EQ(listing.failure, "");
    // The fields a, b, s and items are in the listing too, so the line of x is picked out by its
    // path.
    EXPECT_EQ(valueAt(listing.lines, "x"), GetParam().shown);
}

// Some cases by their numbers: a + b * 2 is 5 + 516, and b >> 8 | a << 4 is 1 | 80. The four
// number forms add up as 16 + 3 + 8 + 1000. The end of substring is exclusive, so 1 to 3 takes two
// letters. The cast of b to u1 keeps the low byte of 0x0102. The last case is too large for a
// signed 64-bit number and must not turn negative.
INSTANTIATE_TEST_SUITE_P(
    Language, ExpressionValue,
    ::testing::Values(ExpressionCase{"a + b * 2", "521 (0x209)"}, ExpressionCase{"(a + 3) / 2", "4 (0x4)"},
                      // Division rounds down; the remainder takes the divisor's sign.
                      ExpressionCase{"-7 / 2", "-4 (-0x4)"}, ExpressionCase{"-7 % 3", "2 (0x2)"},
                      ExpressionCase{"b >> 8 | a << 4", "81 (0x51)"}, ExpressionCase{"a & 3 ^ 1", "0 (0x0)"},
                      ExpressionCase{"~a & 0xff", "250 (0xFA)"},
                      ExpressionCase{"0x10 + 0b11 + 0o10 + 1_000", "1027 (0x403)"},
                      ExpressionCase{"a > 3 and not (b == 0)", "true"},
                      ExpressionCase{"a < 3 or s == \"abc\"", "true"}, ExpressionCase{"a != 5", "false"},
                      ExpressionCase{"a == 5 ? \"five\" : \"other\"", "\"five\""},
                      ExpressionCase{"s.length", "3 (0x3)"}, ExpressionCase{"s.reverse", "\"cba\""},
                      ExpressionCase{"s.substring(1, 3)", "\"bc\""},
                      ExpressionCase{"\"42\".to_i + 1", "43 (0x2B)"},
                      ExpressionCase{"a.to_s + \"x\"", "\"5x\""}, ExpressionCase{"items.size", "3 (0x3)"},
                      ExpressionCase{"items.first + items.last", "16 (0x10)"},
                      ExpressionCase{"items[1]", "8 (0x8)"}, ExpressionCase{"items.max", "9 (0x9)"},
                      ExpressionCase{"color::green.to_i", "2 (0x2)"}, ExpressionCase{"color::red", "red (1)"},
                      ExpressionCase{"_io.size", "9 (0x9)"}, ExpressionCase{"_root.a", "5 (0x5)"},
                      ExpressionCase{"sizeof<u4>", "4 (0x4)"}, ExpressionCase{"a * 1.5", "7.5"},
                      ExpressionCase{"b.as<u1>", "2 (0x2)"}, ExpressionCase{"[1, 2, 3].length", "3 (0x3)"},
                      ExpressionCase{"0xffffffffffffffff", "18446744073709551615 (0xFFFFFFFFFFFFFFFF)"}));

TEST(Expression, AnEnumFieldShowsItsNameAndAnUnknownValueItsNumber) {
    const std::string definition = R"(meta:
  id: t
seq:
  - id: known
    type: u1
    enum: color
  - id: unknown
    type: u1
    enum: color
enums:
  color:
    1: red
)";
    // The value 7 has no name in color, and its line is listed all the same.
    const Listing listing = listOver(definition, {1, 7});
    EXPECT_EQ(listing.lines, "0\t1\tknown\tred (1)\n1\t1\tunknown\t7 (0x7)\n");
}

TEST(Expression, ANameDefinedNowhereFailsTheFieldThatUsesIt) {
    // The expression is well formed, so the definition loads, and the unknown name shows up as a
    // failure of the field once its size is worked out. The t at the end of the message is the id
    // from meta.
    const Listing listing = listOver("meta:\n  id: t\nseq:\n  - id: a\n    size: missing\n", {1, 2});
    EXPECT_EQ(listing.failure, "a: the name missing is defined nowhere in t");
}

} // namespace
} // namespace tav::test
