#pragma once
// The program's one reading of UTF-8 and UTF-16, and its conversions
// between the two: the window's texts are UTF-16, the settings file, the
// scripts, the messages and a definition's str fields are UTF-8.
//
// A character is what the Unicode standard calls a well-formed sequence:
// overlong UTF-8, surrogates written in UTF-8, values past U+10FFFF and
// unpaired UTF-16 surrogates are not characters. Where a conversion meets
// something that is not, it substitutes, and the two directions differ as
// Qt's QString::toUtf8 and QString::fromUtf8 do, so the window and the
// platform-free code agree on the same text:
// - UTF-16 to UTF-8 writes each lone surrogate as '?'. Text typed into the
//   input box writes the same bytes whether it is parsed now or read back
//   from the settings file after a restart.
// - UTF-8 to UTF-16 (and UTF-8 checked as UTF-8) reads each byte that does
//   not start or continue a character as U+FFFD, one for each such byte.

#include "source/types.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

inline constexpr char32_t LAST_CODE_POINT = 0x10FFFF;
inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;
// What a lone surrogate becomes in UTF-8.
inline constexpr char LONE_SURROGATE_IN_UTF8 = '?';

[[nodiscard]] constexpr bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
[[nodiscard]] constexpr bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
[[nodiscard]] constexpr bool isSurrogate(char32_t codePoint) {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}
// A code point some character has: neither a surrogate nor past U+10FFFF.
[[nodiscard]] constexpr bool isScalarValue(char32_t codePoint) {
    return codePoint <= LAST_CODE_POINT && !isSurrogate(codePoint);
}

// One character read from the start of some UTF-8 bytes or UTF-16 units.
// A sequence that is right so far but runs past the end of what is there
// is cut, which is not the same as invalid: more data could complete it.
struct DecodedCharacter {
    enum class Outcome { Character, Invalid, Cut };
    Outcome outcome = Outcome::Invalid;
    char32_t codePoint = 0;
    // Bytes (UTF-8) or units (UTF-16) the character takes when it is one.
    std::size_t length = 0;
};

// The character starting at bytes[0]; count bytes are there. A wrong byte
// makes the sequence invalid even where it is also cut further on.
[[nodiscard]] DecodedCharacter decodeUtf8(const Byte* bytes, std::size_t count);
[[nodiscard]] DecodedCharacter decodeUtf8(std::string_view bytes);
// The character starting at units[0]: a high surrogate as the last unit is
// cut, one followed by anything but a low surrogate (or a low one first) is
// invalid.
[[nodiscard]] DecodedCharacter decodeUtf16(std::u16string_view units);

// The UTF-8 bytes of a code point; one that is no scalar value becomes
// U+FFFD. encodeUtf8 writes at most four bytes and says how many.
std::size_t encodeUtf8(char32_t codePoint, Byte* out);
void appendUtf8(std::string& out, char32_t codePoint);
// The UTF-16 units of a code point, which must be a scalar value.
void appendUtf16(std::u16string& out, char32_t codePoint);

// Lone surrogates become '?'.
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view text);

// At most maxUnits UTF-16 units; a character that would not fit whole is
// left out rather than split, and so is everything after it. A byte that
// does not start or continue a character becomes U+FFFD.
[[nodiscard]] std::u16string utf8ToUtf16(std::string_view text, std::size_t maxUnits);

// The bytes with each one that does not start or continue a character
// replaced by U+FFFD; well-formed UTF-8 comes back as it went in.
[[nodiscard]] std::string wellFormedUtf8(std::string_view bytes);

// How many of the first maxUnits units to keep so that a surrogate pair
// is not split: maxUnits, or one less when the pair straddles the limit.
[[nodiscard]] std::size_t wholeCharacterUnits(std::u16string_view text, std::size_t maxUnits);

} // namespace tav
