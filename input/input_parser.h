#pragma once
// The small language of the input box: hexadecimal and decimal numbers, narrow
// text in double quotes, wide text as L"...", and bare text, turned into the
// byte pattern that fills, writes, masks, searches or names an address.
//
// The text is read token by token; only the space character (0x20) separates
// tokens, and the bytes of the tokens follow one another with nothing between
// them. The first 0 character, if any, ends the text.
//
// - A token starting with the lower-case prefix 0x and at least one hex digit
//   (either case) is a hexadecimal number; otherwise a token starting with an
//   optional + or - and a decimal digit is a decimal number (a leading zero
//   does not make it octal). Whatever follows the digits up to the next space
//   is skipped. No white space is skipped before the digits: "\t5" is text.
// - A number is emitted little-endian in as many bytes as its value needs,
//   one to eight (0 gives the single byte 00, 0x100 gives 00 01).
// - A negative decimal whose magnitude is at most 2^31 becomes its 32-bit
//   two's complement (-1 gives FF FF FF FF); a larger magnitude becomes its
//   64-bit two's complement (-4294967296 gives 00 00 00 00 FF FF FF FF).
// - Overflow: a value past 64 bits saturates. A positive number of 2^64 or
//   more reads as 2^64-1 (eight FF bytes); a negative one below -2^63 reads
//   as -2^63 (00 00 00 00 00 00 00 80). The digits are consumed either way.
// - "text" becomes its UTF-8 bytes; L"text" becomes its UTF-16LE code units.
//   A missing closing quote takes the rest of the input; characters right
//   after a closing quote start a new token ("A"B gives 41 42). A character
//   UTF-8 cannot hold (a lone surrogate) becomes '?'. A quoted text that
//   begins with L" is wide ("L"x gives 78 00), except the text that is just
//   the letter: "L" standing alone as a token gives 4C.
// - Any other token is bare text: the whole rest of the input, spaces and
//   quotes included, as UTF-8; it ends the parse.
//
// Given a capacity, the output never grows past it. A token that does not
// fit whole is cut at the capacity on a unit boundary (whole bytes of a
// number, whole UTF-8 characters, whole UTF-16 characters) and ends the
// parse; bytes of the output past the returned count are left as they were.
// The pattern entry point has no capacity: a text of any length gives all
// its bytes (at most three per UTF-16 unit).

#include "source/types.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tav {

// What the callers with a fixed buffer give the parser (the clipboard's
// text, a pattern read back in a fixed room).
inline constexpr std::size_t patternCapacity = 256;

// A parsed pattern of count bytes. bytes holds at least eight, those past
// count zero, so the leading bytes of a short pattern read as a zero-extended
// value (Go to's address, the difference search's test of the first four
// bytes).
struct InputPattern {
    static constexpr std::size_t LEADING_BYTES = 8;
    std::vector<Byte> bytes = std::vector<Byte>(LEADING_BYTES);
    Size count = 0;

    [[nodiscard]] bool empty() const { return count == 0; }
    // The first byteCount bytes (at most 8) as a little-endian unsigned value,
    // zeros included past count.
    [[nodiscard]] std::uint64_t leadingValue(std::size_t byteCount) const;
};

// The value of a hex digit of either case, or -1 for any other character.
[[nodiscard]] int hexDigit(char16_t character);

// Parses text into output, writing at most capacity bytes, and returns the
// number of bytes written from output's start. 0 when the text is empty, all
// spaces, or only empty quoted texts.
[[nodiscard]] Size parseInput(std::u16string_view text, Byte* output, Size capacity);

// The same into a fresh pattern, every byte of the text's tokens however long.
[[nodiscard]] InputPattern parseInput(std::u16string_view text);

} // namespace tav
