/*
 * Feeds raw bytes to the inspector's reader and compares the two texts that come back: the value
 * as a person reads it, and a detail such as its bits in hex. One table drives the main test: a
 * row's type name is looked up with inspectTypeNamed, its bytes go through bytesOf, and
 * inspectValue turns the pair into the texts. The rows sit on the edges of the types: smallest and
 * largest values, byte order, too little data, broken text, dates beyond the shown years. A second
 * test holds INSPECT_TYPES to a fixed order.
 */
#include "inspect/inspect_read.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tav {
namespace {

struct ReadCase {
    const char* name;
    // Has to be spelt as in INSPECT_TYPES: the test stops at a row whose type name is not found.
    const char* type;
    // An initializer_list only refers to its array and does not own it. The arrays live as long as
    // the table because the rows are brace-initialised in place at namespace scope; a list
    // assigned to a row later would dangle.
    std::initializer_list<Byte> bytes; // all the data there is from the selection start
    // Three answers stand in for a plain value: an empty text while more bytes could still
    // complete it, "invalid" once no further byte could help, and "out of range" for a date
    // outside the years 1 to 9999. So E2 82 gives an empty text, but E2 41 gives "invalid",
    // because 41 cannot continue a UTF-8 sequence.
    const char* value;
    // What it holds depends on the type: the bits in hex, padded to the type's width, for numbers
    // and binary; the code point for text; the signed count of seconds for times. It stays filled
    // when a date is out of range, and is empty when text is invalid.
    const char* detail;
};

// Pushes in list order, so the first entry is the byte at the selection start. An empty list
// pushes nothing, which is how the rows without data are made.
InspectBytes bytesOf(std::initializer_list<Byte> bytes) {
    InspectBytes out;
    for (const Byte byte : bytes) {
        out.push(byte);
    }
    return out;
}

// "" for both texts: the type needs more bytes than the data has.
const ReadCase readCases[] = {
    {"u8 smallest", "u8", {0x00}, "0", "0x00"},
    {"u8 largest", "u8", {0xFF}, "255", "0xFF"},
    {"i8 largest", "i8", {0x7F}, "127", "0x7F"},
    {"i8 smallest", "i8", {0x80}, "-128", "0x80"},
    {"i8 minus one", "i8", {0xFF}, "-1", "0xFF"},
    {"u16le largest", "u16le", {0xFF, 0xFF}, "65535", "0xFFFF"},
    {"u16le order", "u16le", {0x34, 0x12}, "4660", "0x1234"},
    {"u16be order", "u16be", {0x12, 0x34}, "4660", "0x1234"},
    {"u16le one byte short", "u16le", {0x12}, "", ""},
    {"i16le smallest", "i16le", {0x00, 0x80}, "-32768", "0x8000"},
    {"i16be largest", "i16be", {0x7F, 0xFF}, "32767", "0x7FFF"},
    {"u32le largest", "u32le", {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295", "0xFFFFFFFF"},
    {"u32be order", "u32be", {0x12, 0x34, 0x56, 0x78}, "305419896", "0x12345678"},
    {"u32le three bytes short", "u32le", {0x01, 0x02, 0x03}, "", ""},
    {"i32le smallest", "i32le", {0x00, 0x00, 0x00, 0x80}, "-2147483648", "0x80000000"},
    {"i32be largest", "i32be", {0x7F, 0xFF, 0xFF, 0xFF}, "2147483647", "0x7FFFFFFF"},
    {"u64le largest",
     "u64le",
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     "18446744073709551615",
     "0xFFFFFFFFFFFFFFFF"},
    {"u64be order",
     "u64be",
     {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
     "72623859790382856",
     "0x0102030405060708"},
    {"u64be seven bytes short", "u64be", {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, "", ""},
    {"i64le smallest",
     "i64le",
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
     "-9223372036854775808",
     "0x8000000000000000"},
    {"i64be largest",
     "i64be",
     {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     "9223372036854775807",
     "0x7FFFFFFFFFFFFFFF"},
    {"f32le one", "f32le", {0x00, 0x00, 0x80, 0x3F}, "1", "0x3F800000"},
    {"f32be one", "f32be", {0x3F, 0x80, 0x00, 0x00}, "1", "0x3F800000"},
    {"f32le negative zero", "f32le", {0x00, 0x00, 0x00, 0x80}, "-0", "0x80000000"},
    {"f32le largest", "f32le", {0xFF, 0xFF, 0x7F, 0x7F}, "3.40282347e+38", "0x7F7FFFFF"},
    {"f32le smallest subnormal", "f32le", {0x01, 0x00, 0x00, 0x00}, "1.40129846e-45", "0x00000001"},
    {"f32le a tenth needs nine digits", "f32le", {0xCD, 0xCC, 0xCC, 0x3D}, "0.100000001", "0x3DCCCCCD"},
    {"f32le infinity", "f32le", {0x00, 0x00, 0x80, 0x7F}, "inf", "0x7F800000"},
    {"f32le minus infinity", "f32le", {0x00, 0x00, 0x80, 0xFF}, "-inf", "0xFF800000"},
    {"f32le quiet NaN payload", "f32le", {0x01, 0x00, 0xC0, 0x7F}, "nan", "0x7FC00001"},
    {"f32le signalling NaN payload", "f32le", {0x01, 0x00, 0x80, 0x7F}, "nan", "0x7F800001"},
    {"f32be negative NaN", "f32be", {0xFF, 0xC0, 0x00, 0x00}, "-nan", "0xFFC00000"},
    {"f64le one", "f64le", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}, "1", "0x3FF0000000000000"},
    {"f64be negative zero",
     "f64be",
     {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     "-0",
     "0x8000000000000000"},
    {"f64le largest",
     "f64le",
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F},
     "1.7976931348623157e+308",
     "0x7FEFFFFFFFFFFFFF"},
    {"f64le smallest subnormal",
     "f64le",
     {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     "4.9406564584124654e-324",
     "0x0000000000000001"},
    {"f64be a tenth needs seventeen digits",
     "f64be",
     {0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A},
     "0.10000000000000001",
     "0x3FB999999999999A"},
    {"f64le NaN payload",
     "f64le",
     {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x7F},
     "nan",
     "0x7FF8000000000001"},
    {"f64le four bytes short", "f64le", {0x00, 0x00, 0x80, 0x3F}, "", ""},
    {"utf8 ascii", "utf8", {0x41, 0x42}, "A", "U+0041"},
    {"utf8 two bytes", "utf8", {0xC3, 0xA9}, "\xC3\xA9", "U+00E9"},
    {"utf8 three bytes", "utf8", {0xE2, 0x82, 0xAC}, "\xE2\x82\xAC", "U+20AC"},
    {"utf8 four bytes", "utf8", {0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80", "U+1F600"},
    {"utf8 last code point", "utf8", {0xF4, 0x8F, 0xBF, 0xBF}, "\xF4\x8F\xBF\xBF", "U+10FFFF"},
    {"utf8 line feed by its code point", "utf8", {0x0A}, "U+000A", "U+000A"},
    {"utf8 C1 control by its code point", "utf8", {0xC2, 0x85}, "U+0085", "U+0085"},
    {"utf8 continuation byte first", "utf8", {0x80, 0x41}, "invalid", ""},
    {"utf8 overlong two bytes", "utf8", {0xC0, 0x80}, "invalid", ""},
    {"utf8 overlong three bytes", "utf8", {0xE0, 0x80, 0x80}, "invalid", ""},
    {"utf8 surrogate", "utf8", {0xED, 0xA0, 0x80}, "invalid", ""},
    {"utf8 past U+10FFFF", "utf8", {0xF4, 0x90, 0x80, 0x80}, "invalid", ""},
    {"utf8 lead byte F5", "utf8", {0xF5, 0x80, 0x80, 0x80}, "invalid", ""},
    {"utf8 broken continuation", "utf8", {0xE2, 0x41, 0x42}, "invalid", ""},
    {"utf8 cut at the end of the data", "utf8", {0xE2, 0x82}, "", ""},
    {"utf8 four bytes cut after three", "utf8", {0xF0, 0x9F, 0x98}, "", ""},
    {"utf8 cut but already broken", "utf8", {0xE2, 0x41}, "invalid", ""},
    {"utf8 no data", "utf8", {}, "", ""},
    {"utf16le ascii", "utf16le", {0x41, 0x00}, "A", "U+0041"},
    {"utf16le surrogate pair", "utf16le", {0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80", "U+1F600"},
    {"utf16le high surrogate cut", "utf16le", {0x3D, 0xD8, 0x00}, "", ""},
    {"utf16le high surrogate alone", "utf16le", {0x3D, 0xD8, 0x41, 0x00}, "invalid", ""},
    {"utf16le low surrogate first", "utf16le", {0x00, 0xDE, 0x3D, 0xD8}, "invalid", ""},
    {"utf16le one byte short", "utf16le", {0x41}, "", ""},
    {"time32le the epoch", "time32le", {0x00, 0x00, 0x00, 0x00}, "1970-01-01 00:00:00 UTC", "0"},
    {"time32le a second before 1970", "time32le", {0xFF, 0xFF, 0xFF, 0xFF}, "1969-12-31 23:59:59 UTC", "-1"},
    {"time32le leap day", "time32le", {0x00, 0x0C, 0xBB, 0x38}, "2000-02-29 00:00:00 UTC", "951782400"},
    {"time32le largest", "time32le", {0xFF, 0xFF, 0xFF, 0x7F}, "2038-01-19 03:14:07 UTC", "2147483647"},
    {"time32le smallest", "time32le", {0x00, 0x00, 0x00, 0x80}, "1901-12-13 20:45:52 UTC", "-2147483648"},
    {"time64le last shown second",
     "time64le",
     {0x7F, 0x41, 0xF4, 0xFF, 0x3A, 0x00, 0x00, 0x00},
     "9999-12-31 23:59:59 UTC",
     "253402300799"},
    {"time64le past year 9999",
     "time64le",
     {0x80, 0x41, 0xF4, 0xFF, 0x3A, 0x00, 0x00, 0x00},
     "out of range",
     "253402300800"},
    {"time64le first shown second",
     "time64le",
     {0x00, 0x09, 0x6E, 0x88, 0xF1, 0xFF, 0xFF, 0xFF},
     "0001-01-01 00:00:00 UTC",
     "-62135596800"},
    {"time64le before year 1",
     "time64le",
     {0xFF, 0x08, 0x6E, 0x88, 0xF1, 0xFF, 0xFF, 0xFF},
     "out of range",
     "-62135596801"},
    {"time64le smallest",
     "time64le",
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80},
     "out of range",
     "-9223372036854775808"},
    {"binary", "binary", {0x41, 0xFF}, "01000001", "0x41"},
    {"binary all ones", "binary", {0xFF}, "11111111", "0xFF"},
    {"binary no data", "binary", {}, "", ""},
};

TEST(InspectReadTest, EachTypeOnItsBoundaries) {
    for (const ReadCase& row : readCases) {
        SCOPED_TRACE(row.name);
        const auto type = inspectTypeNamed(row.type);
        // Ends the test here on an unknown name, since the optional is dereferenced just below and
        // an empty one must not be.
        ASSERT_TRUE(type.has_value());
        // Example: the i16le row 00 80 is read low byte first as 0x8000, whose top bit makes it
        // -32768, while the detail keeps the bits as "0x8000". Bytes beyond what the type needs
        // have no effect: utf8 on 41 42 shows only "A".
        const InspectedValue inspected = inspectValue(*type, bytesOf(row.bytes));
        EXPECT_EQ(inspected.value, row.value);
        EXPECT_EQ(inspected.detail, row.detail);
    }
}

// Pins the order as well as the set of names, so a type added to, dropped from or moved within
// INSPECT_TYPES needs the same change in this list.
TEST(InspectReadTest, RowsStandInTheirOrder) {
    const char* names[] = {"u8",    "i8",    "u16le", "u16be",   "i16le",    "i16be",    "u32le", "u32be",
                           "i32le", "i32be", "u64le", "u64be",   "i64le",    "i64be",    "f32le", "f32be",
                           "f64le", "f64be", "utf8",  "utf16le", "time32le", "time64le", "binary"};
    // Must be an assertion that stops the test: the loop runs to the size of INSPECT_TYPES and
    // would read past the end of names if that table were longer.
    ASSERT_EQ(std::size(names), INSPECT_TYPES.size());
    for (std::size_t row = 0; row < INSPECT_TYPES.size(); ++row) {
        EXPECT_EQ(INSPECT_TYPES[row].name, names[row]);
    }
}

} // namespace
} // namespace tav
