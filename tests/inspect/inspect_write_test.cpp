/*
 * Checks the way back from typed text to bytes. A table gives encodeValue a type and a text and
 * expects either exact bytes or a refusal, which carries a message and no bytes. One test fixes
 * the wording of such a message. The last one joins both directions: it shows sample bytes through
 * inspectValue, types the shown value in again through encodeValue and expects the same bytes, so
 * a change to how values are shown can fail here as well as in the reading tests.
 */
#include "inspect/inspect_read.h"
#include "inspect/inspect_write.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;

// The expected bytes are an owning vector, unlike a plain initializer_list, so rows can copy the
// shared refused value and compare directly with the bytes built from a result.
struct WriteCase {
    const char* name;
    const char* type;
    // Given to encodeValue as typed, blanks included. They matter by type: around a number they
    // are dropped, but for utf8 a single blank is the character 0x20.
    const char* text;
    Bytes expected; // empty: the text is refused
};

// An empty vector can stand for a refusal because an accepted text yields at least one byte in
// these rows. It is defined above the table since objects in one file are initialised in order and
// the rows copy it.
const Bytes refused{};

// Decimal and hex follow different rules. Decimal is checked against the type's range, so i8
// refuses "128"; hex gives the bits themselves, so i8 takes "0xFF" and stores FF, the pattern of
// -1. Hex is limited by its digits and takes no sign. Times accept a date or plain seconds, and
// both are held to what a row can show: 253402300799 is taken, one second more is refused although
// it would fit 64 bits.
const WriteCase writeCases[] = {
    {"u8 largest", "u8", "255", {0xFF}},
    {"u8 just over its largest", "u8", "256", refused},
    {"u8 refuses a negative", "u8", "-1", refused},
    {"u8 takes minus zero as zero", "u8", "-0", {0x00}},
    {"u64le takes minus zero as zero", "u64le", "-0", {0, 0, 0, 0, 0, 0, 0, 0}},
    {"u8 as hex bits", "u8", "0xFF", {0xFF}},
    {"u8 hex with a digit too many", "u8", "0x100", refused},
    {"blanks around are dropped", "u8", " 7 ", {0x07}},
    {"plus sign", "u8", "+7", {0x07}},
    {"two signs", "i8", "+-7", refused},
    {"letters after the digits", "u8", "7a", refused},
    {"nothing typed", "u8", "", refused},
    {"hex prefix alone", "u8", "0x", refused},
    {"i8 smallest", "i8", "-128", {0x80}},
    {"i8 just under its smallest", "i8", "-129", refused},
    {"i8 largest", "i8", "127", {0x7F}},
    {"i8 just over its largest", "i8", "128", refused},
    {"i8 takes the bits it shows", "i8", "0xFF", {0xFF}},
    {"hex has no sign", "i8", "-0x1", refused},
    {"u16be order", "u16be", "4660", {0x12, 0x34}},
    {"u16le hex in its order", "u16le", "0x1234", {0x34, 0x12}},
    {"i16le smallest", "i16le", "-32768", {0x00, 0x80}},
    {"i16le just over its largest", "i16le", "32768", refused},
    {"u32be largest", "u32be", "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
    {"u32be just over its largest", "u32be", "4294967296", refused},
    {"i32le smallest", "i32le", "-2147483648", {0x00, 0x00, 0x00, 0x80}},
    {"i32le just under its smallest", "i32le", "-2147483649", refused},
    {"u64le largest", "u64le", "18446744073709551615", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"u64le just over its largest", "u64le", "18446744073709551616", refused},
    {"i64be smallest", "i64be", "-9223372036854775808", {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"i64be largest", "i64be", "9223372036854775807", {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"i64be just over its largest", "i64be", "9223372036854775808", refused},
    {"i64be just under its smallest", "i64be", "-9223372036854775809", refused},
    {"f32le one", "f32le", "1", {0x00, 0x00, 0x80, 0x3F}},
    {"f32be one", "f32be", "1", {0x3F, 0x80, 0x00, 0x00}},
    {"f32le negative zero", "f32le", "-0", {0x00, 0x00, 0x00, 0x80}},
    {"f32le largest", "f32le", "3.40282347e+38", {0xFF, 0xFF, 0x7F, 0x7F}},
    {"f32le past its largest", "f32le", "3.5e38", refused},
    {"f32le so small it becomes zero", "f32le", "1e-50", refused},
    {"f32le smallest subnormal", "f32le", "1.40129846e-45", {0x01, 0x00, 0x00, 0x00}},
    {"f32le a tenth rounds once", "f32le", "0.1", {0xCD, 0xCC, 0xCC, 0x3D}},
    {"f32le nan", "f32le", "nan", {0x00, 0x00, 0xC0, 0x7F}},
    {"f32le infinity in capitals", "f32le", "INF", {0x00, 0x00, 0x80, 0x7F}},
    {"f32le minus infinity", "f32le", "-inf", {0x00, 0x00, 0x80, 0xFF}},
    {"a decimal comma is no decimal point", "f32le", "1,5", refused},
    {"hex floats are not taken", "f32le", "0x1p0", refused},
    {"f64be a tenth", "f64be", "0.10000000000000001", {0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}},
    {"f64be negative zero", "f64be", "-0", {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"f64le past its largest", "f64le", "1e309", refused},
    {"f64le smallest subnormal",
     "f64le",
     "4.9406564584124654e-324",
     {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {"utf8 ascii", "utf8", "A", {0x41}},
    {"utf8 a space is a character", "utf8", " ", {0x20}},
    {"utf8 two bytes", "utf8", "\xC3\xA9", {0xC3, 0xA9}},
    {"utf8 four bytes", "utf8", "\xF0\x9F\x98\x80", {0xF0, 0x9F, 0x98, 0x80}},
    {"utf8 by code point", "utf8", "U+20AC", {0xE2, 0x82, 0xAC}},
    {"utf8 last code point, lower case", "utf8", "u+10ffff", {0xF4, 0x8F, 0xBF, 0xBF}},
    {"utf8 refuses a surrogate", "utf8", "U+D800", refused},
    {"utf8 refuses past U+10FFFF", "utf8", "U+110000", refused},
    {"utf8 two characters", "utf8", "AB", refused},
    {"utf8 nothing typed", "utf8", "", refused},
    {"utf16le surrogate pair", "utf16le", "\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE}},
    {"utf16le by code point", "utf16le", "U+00E9", {0xE9, 0x00}},
    {"utf16le refuses a surrogate", "utf16le", "U+DC00", refused},
    {"time32le the epoch", "time32le", "1970-01-01 00:00:00", {0x00, 0x00, 0x00, 0x00}},
    {"time32le before 1970, as shown", "time32le", "1969-12-31 23:59:59 UTC", {0xFF, 0xFF, 0xFF, 0xFF}},
    {"time32le as seconds", "time32le", "-1", {0xFF, 0xFF, 0xFF, 0xFF}},
    {"time32le smallest, T and Z", "time32le", "1901-12-13T20:45:52Z", {0x00, 0x00, 0x00, 0x80}},
    {"time32le a second past its largest", "time32le", "2038-01-19 03:14:08", refused},
    {"time32le seconds past its largest", "time32le", "2147483648", refused},
    {"time64le last shown second as seconds",
     "time64le",
     "253402300799",
     {0x7F, 0x41, 0xF4, 0xFF, 0x3A, 0, 0, 0}},
    {"time64le seconds past year 9999, which it cannot show", "time64le", "253402300800", refused},
    {"time64le seconds before year 1", "time64le", "-62135596801", refused},
    {"time32le leap day", "time32le", "2000-02-29 00:00:00", {0x00, 0x0C, 0xBB, 0x38}},
    {"no leap day in 1999", "time32le", "1999-02-29 00:00:00", refused},
    {"no hour 24", "time32le", "2000-01-01 24:00:00", refused},
    {"another zone", "time32le", "2000-01-01 00:00:00 CET", refused},
    {"time64le last shown second",
     "time64le",
     "9999-12-31 23:59:59",
     {0x7F, 0x41, 0xF4, 0xFF, 0x3A, 0x00, 0x00, 0x00}},
    {"time64le first shown second",
     "time64le",
     "0001-01-01 00:00:00",
     {0x00, 0x09, 0x6E, 0x88, 0xF1, 0xFF, 0xFF, 0xFF}},
    // Seconds the row would show as "out of range" are refused, as dates are.
    {"time64le smallest seconds, which it cannot show", "time64le", "-9223372036854775808", refused},
    {"time64le five-digit year", "time64le", "10000-01-01 00:00:00", refused},
    {"binary", "binary", "01000001", {0x41}},
    {"binary with a space", "binary", "0100 0001", {0x41}},
    {"binary one digit", "binary", "1", {0x01}},
    {"binary nine digits", "binary", "111111111", refused},
    {"binary digit 2", "binary", "2", refused},
    {"binary nothing typed", "binary", "", refused},
};

TEST(InspectWriteTest, EachTypeTakesWhatFitsAndRefusesTheRest) {
    for (const WriteCase& row : writeCases) {
        SCOPED_TRACE(row.name);
        const auto type = inspectTypeNamed(row.type);
        ASSERT_TRUE(type.has_value());
        const EncodedValue encoded = encodeValue(*type, row.text);
        // Acceptance is checked apart from the bytes, and the refusal text is printed on a
        // mismatch, so a row that should have been taken tells why it was not.
        EXPECT_EQ(encoded.accepted(), !row.expected.empty()) << encoded.refusal;
        // Only the first count entries of the array belong to the result, so the comparison is cut
        // there. For a refused text the range must be empty, which also proves that a refusal
        // leaves no half-encoded bytes behind.
        EXPECT_EQ(Bytes(encoded.bytes.bytes.begin(), encoded.bytes.bytes.begin() + encoded.bytes.count),
                  row.expected);
    }
}

// 40000 is above 32767, the largest i16, so the whole message is compared, including the range and
// the digit limit: two bytes are four hex digits. Changing the wording means changing it here too.
TEST(InspectWriteTest, ARefusalNamesTheTypeAndWhatItTakes) {
    const EncodedValue encoded = encodeValue(*inspectTypeNamed("i16be"), "40000");
    EXPECT_EQ(encoded.refusal, "The value does not fit i16be: it takes a whole number from -32768 to 32767, "
                               "or 0x and at most 4 hex digits.");
    EXPECT_EQ(encoded.bytes.count, 0u);
}

// Whatever a row shows reads back to the bytes it was shown from, so a
// value copied out of a row and typed in again writes the same bits.
TEST(InspectWriteTest, ShownValuesReadBackToTheirBytes) {
    // Eight bytes a sample, enough for the widest type, so no type comes up short and shows an
    // empty value. The same bytes are read as every type in turn: a leading 0A, for instance, is
    // 10 for u8 and "U+000A" for utf8, and both texts have to lead back to 0A.
    const std::initializer_list<Bytes> samples{
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, {0xCD, 0xCC, 0xCC, 0x3D, 0x9A, 0x99, 0xB9, 0x3F},
        {0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, {0xF0, 0x9F, 0x98, 0x80, 0x3D, 0xD8, 0x00, 0xDE},
        {0xC3, 0xA9, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, {0x3D, 0xD8, 0x00, 0xDE, 0x7F, 0x7F, 0xEF, 0x7F},
    };
    for (const Bytes& sample : samples) {
        InspectBytes bytes;
        for (const Byte byte : sample) {
            bytes.push(byte);
        }
        for (const InspectType& type : INSPECT_TYPES) {
            const InspectedValue shown = inspectValue(type, bytes);
            SCOPED_TRACE(std::string(type.name) + " shown as " + shown.value);
            // These texts do not determine the bytes they came from. A NaN loses its payload:
            // 7FC00001 shows as "nan", and typing "nan" writes 7FC00000. Testing the end of the
            // text also catches "-nan".
            if (shown.value == "invalid" || shown.value == "out of range" || shown.value.ends_with("nan")) {
                continue;
            }
            const EncodedValue encoded = encodeValue(type, shown.value);
            // Must stop on a refusal. With a count of 0 the comparison below would set two empty
            // ranges against each other and pass.
            ASSERT_TRUE(encoded.accepted()) << encoded.refusal;
            // A type uses only the front of the sample, so the sample is cut to the number of
            // bytes written: two for u16le, and two for utf8 on C3 A9, where the character decides
            // the length.
            EXPECT_EQ(Bytes(encoded.bytes.bytes.begin(), encoded.bytes.bytes.begin() + encoded.bytes.count),
                      Bytes(sample.begin(), sample.begin() + static_cast<long>(encoded.bytes.count)));
        }
    }
}

} // namespace
} // namespace tav
