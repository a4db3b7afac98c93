#pragma once
// One character read from UTF-8 or UTF-16LE bytes, strictly: overlong forms,
// surrogates written in UTF-8, values past U+10FFFF and unpaired surrogates
// are invalid. A sequence whose bytes are right so far but that runs past
// the end of the data is cut, which is not the same as invalid: more data
// could complete it.

#include "inspect/inspect_types.h"
#include "source/types.h"

#include <cstddef>
#include <string>

namespace tav {

struct DecodedCharacter {
    enum class Outcome { Character, Invalid, Cut };
    Outcome outcome = Outcome::Invalid;
    char32_t codePoint = 0;
    // Bytes the character takes when it is one.
    std::size_t length = 0;
};

inline constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

[[nodiscard]] constexpr bool isSurrogate(char32_t codePoint) {
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}

// The character starting at bytes[0]; count bytes are there.
[[nodiscard]] DecodedCharacter decodeUtf8(const Byte* bytes, std::size_t count);
[[nodiscard]] DecodedCharacter decodeUtf16le(const Byte* bytes, std::size_t count);

// The encodings of a code point that is neither a surrogate nor past U+10FFFF.
[[nodiscard]] std::string encodeUtf8(char32_t codePoint);
[[nodiscard]] InspectBytes encodeUtf16le(char32_t codePoint);

} // namespace tav
