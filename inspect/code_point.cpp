/*
 * Turns bytes into a character and code points into bytes through the helpers of
 * source/utf_text.h, which work in 16-bit units for UTF-16, so the low-byte-first pairing is done
 * here.
 */
#include "inspect/code_point.h"

#include <algorithm>

namespace tav {

DecodedCharacter decodeUtf16le(const Byte* bytes, std::size_t count) {
    char16_t units[2]{};
    // An odd last byte is left out; two units are enough for a surrogate pair.
    const std::size_t unitCount = std::min<std::size_t>(count / 2, 2);
    for (std::size_t i = 0; i < unitCount; ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    DecodedCharacter decoded = decodeUtf16(std::u16string_view(units, unitCount));
    // The length came back in units: a pair's 2 becomes 4 bytes.
    decoded.length *= 2;
    return decoded;
}

std::string encodeUtf8(char32_t codePoint) {
    std::string out;
    appendUtf8(out, codePoint);
    return out;
}

InspectBytes encodeUtf16le(char32_t codePoint) {
    std::u16string units;
    appendUtf16(units, codePoint);
    InspectBytes out;
    for (const char16_t unit : units) {
        out.push(static_cast<Byte>(unit & 0xFF));
        out.push(static_cast<Byte>(unit >> 8));
    }
    return out;
}

} // namespace tav
