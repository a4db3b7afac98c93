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
// - X"..." is hex pairs, spaces between pairs optional (X"7f454c46",
//   X"48 8B ?? ?? 89 5C 24 ?8"): ?? matches any byte, and a ? in place of one
//   digit any value of that nibble (4? is 40 to 4F). An odd run of digits or
//   any other character refuses the whole text with a message naming the
//   character's place (counted from 1).
// - I"..." is text matched in any ASCII case: its letters match either case,
//   every other byte as it is (I"glibc" finds GLIBC and GlibC).
// - TYPE:VALUE, TYPE one of the inspector's type names, is VALUE written as
//   that type (u32be:258 gives 00 00 01 02, f32le:1.5 gives 00 00 C0 3F);
//   VALUE runs to the next space, so a time is written with a T between date
//   and time. A value the type cannot take refuses the whole text with the
//   inspector's message. A token whose text before the colon names no type
//   is read as before.
// - Any other token is bare text: the whole rest of the input, spaces and
//   quotes included, as UTF-8; it ends the parse.
//
// The bits a wildcard or a case-free letter leaves free are the pattern's
// wild bits: such a pattern can be searched but never written.
//
// Given a capacity, the output never grows past it. A token that does not
// fit whole is cut at the capacity on a unit boundary (whole bytes of a
// number, whole UTF-8 characters, whole UTF-16 characters) and ends the
// parse; bytes of the output past the returned count are left as they were.
// The pattern entry point has no capacity: a text of any length gives all
// its bytes (at most three per UTF-16 unit). A parse cut at a capacity
// refuses the text only for a fault in the part it read.

#include "source/types.h"

#include <cstddef>
#include <cstdint>
#include <string>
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
    // The bits of each byte that match any value: 0 for a fixed byte, FF for
    // ??, 0F for 4?, 20 for a letter of I"...". Those bits of bytes are 0.
    // As long as bytes.
    std::vector<Byte> wildBits = std::vector<Byte>(LEADING_BYTES);
    Size count = 0;
    // Why the text gives no pattern (a malformed X"..." or a typed value the
    // type cannot take); count is 0 then. Empty otherwise.
    std::string refusal;

    [[nodiscard]] bool empty() const { return count == 0; }
    // Whether a byte matches more than one value: such a pattern is searched
    // only, never written.
    [[nodiscard]] bool masked() const;
    // The first byteCount bytes (at most 8) as a little-endian unsigned value,
    // zeros included past count.
    [[nodiscard]] std::uint64_t leadingValue(std::size_t byteCount) const;
};

// The message for a masked pattern given to a command that writes.
inline constexpr const char* MASKED_PATTERN_REFUSAL =
    "A pattern with wildcards or case-free text can only be searched.";

// The value of a hex digit of either case, or -1 for any other character.
[[nodiscard]] int hexDigit(char16_t character);

// What a parse into caller's memory gives.
struct ParsedBytes {
    Size count = 0;
    bool masked = false;
    std::string refusal; // as InputPattern's; count is 0 then
};

// Parses text into output and, when wildBits is not null, its wild bits
// into wildBits, writing at most capacity bytes to each, and says how many
// bytes from output's start it wrote: 0 when the text is empty, all spaces,
// only empty quoted texts, or refused.
[[nodiscard]] ParsedBytes parseInput(std::u16string_view text, Byte* output, Byte* wildBits, Size capacity);

// The same without the wild bits (a wild bit reads as 0): just the count.
[[nodiscard]] Size parseInput(std::u16string_view text, Byte* output, Size capacity);

// The same into a fresh pattern, every byte of the text's tokens however long.
[[nodiscard]] InputPattern parseInput(std::u16string_view text);

} // namespace tav
