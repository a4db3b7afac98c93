#pragma once
// One character read from or written as the inspector's bytes: UTF-8 as
// source/utf_text.h reads it, UTF-16 with the low byte first.

#include "inspect/inspect_types.h"
#include "source/types.h"
#include "source/utf_text.h"

#include <cstddef>
#include <string>

namespace tav {

// The character starting at bytes[0]; count bytes are there. Its length is
// in bytes: 2 or 4.
[[nodiscard]] DecodedCharacter decodeUtf16le(const Byte* bytes, std::size_t count);

// The encodings of a code point that is neither a surrogate nor past U+10FFFF.
[[nodiscard]] std::string encodeUtf8(char32_t codePoint);
[[nodiscard]] InspectBytes encodeUtf16le(char32_t codePoint);

} // namespace tav
