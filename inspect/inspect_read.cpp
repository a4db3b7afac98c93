/*
 * Turns the bytes at the selection start into the two texts of an inspector row. inspectValue
 * sends the character kinds through a decoder to characterValue; for the rest it checks that
 * enough bytes are there, gathers them into one 64-bit number with loadBits and lets numberValue
 * read that number by kind. Byte order is therefore settled before numberValue runs.
 */
#include "inspect/inspect_read.h"

#include "inspect/byte_order.h"
#include "inspect/code_point.h"
#include "inspect/utc_time.h"

#include <bit>
#include <charconv>
#include <cstdio>

namespace tav {

namespace {

std::string hexBits(std::uint64_t bits, std::size_t width) {
    char text[24];
    // Two digits a byte, filled with zeros: 255 at width 2 gives 0x00FF.
    std::snprintf(text, sizeof text, "0x%0*llX", static_cast<int>(2 * width),
                  static_cast<unsigned long long>(bits));
    return text;
}

// Locale-free, unlike printf: a program running under a locale with a
// decimal comma still writes "1.5", which reads back.
template <typename Floating> std::string floatText(Floating value, int precision) {
    char text[64];
    // to_chars writes no terminator, so the text ends at result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    return std::string(text, result.ptr);
}

bool isControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

InspectedValue characterValue(const DecodedCharacter& decoded) {
    switch (decoded.outcome) {
    case DecodedCharacter::Outcome::Cut:
        // A character that runs past the data leaves both texts empty, unlike wrong bytes, which
        // are named as invalid.
        return {};
    case DecodedCharacter::Outcome::Invalid:
        return {"invalid", ""};
    case DecodedCharacter::Outcome::Character:
        break;
    }
    const std::string name = codePointName(decoded.codePoint);
    return {isControl(decoded.codePoint) ? name : encodeUtf8(decoded.codePoint), name};
}

InspectedValue numberValue(const InspectType& type, std::uint64_t bits) {
    switch (type.kind) {
    case InspectKind::Unsigned:
        return {std::to_string(bits), hexBits(bits, type.width)};
    case InspectKind::Signed:
        return {std::to_string(signExtended(bits, type.width)), hexBits(bits, type.width)};
    case InspectKind::Float:
        if (type.width == 4) {
            // bit_cast needs equal sizes, so the 64-bit number is narrowed first; 0x3F800000 reads
            // as 1.
            const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            return {floatText(value, 9), hexBits(bits, type.width)};
        }
        return {floatText(std::bit_cast<double>(bits), 17), hexBits(bits, type.width)};
    case InspectKind::Time: {
        // The sign is widened before the range check: four FF bytes are -1, the last second of
        // 1969, not 4294967295.
        const std::int64_t seconds = signExtended(bits, type.width);
        return {utcText(seconds).value_or("out of range"), std::to_string(seconds)};
    }
    case InspectKind::Binary: {
        std::string digits;
        // The counter is signed so that it can drop below 0 and end the loop.
        for (int bit = 8 * static_cast<int>(type.width) - 1; bit >= 0; --bit) {
            digits.push_back(((bits >> bit) & 1) != 0 ? '1' : '0');
        }
        return {digits, hexBits(bits, type.width)};
    }
    case InspectKind::Utf8:
    case InspectKind::Utf16:
        break;
    }
    return {};
}

} // namespace

std::string codePointName(char32_t codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

InspectedValue inspectValue(const InspectType& type, const InspectBytes& bytes) {
    // The character kinds come before the width test because their width is only a minimum: the
    // decoder gets the full count and tells itself whether the bytes suffice.
    if (type.kind == InspectKind::Utf8) {
        return characterValue(decodeUtf8(bytes.bytes.data(), bytes.count));
    }
    if (type.kind == InspectKind::Utf16) {
        return characterValue(decodeUtf16le(bytes.bytes.data(), bytes.count));
    }
    if (bytes.count < type.width) {
        return {};
    }
    return numberValue(type, loadBits(bytes.bytes.data(), type.width, type.bigEndian));
}

} // namespace tav
