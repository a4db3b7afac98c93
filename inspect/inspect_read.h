#pragma once
// The bytes at the selection start read as one inspector type: the value
// as the user reads it, and beside it a detail that shows the same bits
// another way.
//
//   integers   decimal, and the value's bits in hex, as many digits as the
//              type has ("-1", "0xFFFF" for i16le over FF FF)
//   floats     as printf's %.9g (f32) or %.17g (f64) writes them, so the
//              text reads back to the same bits ("nan", "-inf", "-0");
//              the detail is the bits in hex, a NaN's payload among them
//   utf8,      the character, or "invalid"; a control character (U+0000 to
//   utf16le    U+001F, U+007F to U+009F) is shown by its code point, as the
//              detail always is ("U+00E9")
//   time32le,  seconds since 1970 (signed) as "YYYY-MM-DD HH:MM:SS UTC", or
//   time64le   "out of range"; the detail is the seconds in decimal
//   binary     the first byte's bits, highest first ("01000001"), and its hex
//
// A type that needs more bytes than there are gives two empty texts; for
// utf8 and utf16le that is a character whose bytes are right so far but
// run past the end of the data.

#include "inspect/inspect_types.h"

#include <string>

namespace tav {

struct InspectedValue {
    std::string value;
    std::string detail;

    friend bool operator==(const InspectedValue&, const InspectedValue&) = default;
};

[[nodiscard]] InspectedValue inspectValue(const InspectType& type, const InspectBytes& bytes);

// "U+0041": at least four upper-case hex digits.
[[nodiscard]] std::string codePointName(char32_t codePoint);

} // namespace tav
