#pragma once
// A value typed into an inspector row turned into the bytes of its type:
// what the row writes at the selection start. What each type takes:
//
//   integers   a decimal number in the type's range, with an optional sign;
//              or 0x and one to twice-the-width hex digits naming the bits,
//              so that what the detail shows reads back (i8 takes -1 and
//              0xFF alike; u8 refuses -1)
//   floats     a decimal number with or without an exponent, inf, -inf,
//              nan (any case); a value past the type's largest, or so small
//              that it would become zero, is refused. A NaN with a payload
//              is typed as bits into the unsigned row of the same width.
//   utf8,      one character, or U+ and its code point in hex; a surrogate
//   utf16le    or a code point past U+10FFFF is refused
//   time32le,  "YYYY-MM-DD HH:MM:SS" in UTC, as the row shows it ("UTC" may
//   time64le   follow, 'T' may part date and time), or whole seconds since
//              1970; time32le refuses what a signed 32-bit number cannot hold
//   binary     one to eight binary digits, highest first, spaces between
//              them allowed ("0100 0001")
//
// Blanks around the text are dropped, except where the whole text is one
// character typed into a character row: a space is a character.

#include "inspect/inspect_types.h"

#include <string>
#include <string_view>

namespace tav {

struct EncodedValue {
    InspectBytes bytes;
    // The message for a text the type cannot take; empty when bytes hold the value.
    std::string refusal;

    [[nodiscard]] bool accepted() const { return refusal.empty(); }
};

// text is UTF-8.
[[nodiscard]] EncodedValue encodeValue(const InspectType& type, std::string_view text);

} // namespace tav
