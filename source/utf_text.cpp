/*
 * Two decoders each read one character from the front of their input and report how many bytes or
 * units it took. The converters loop over them: a good character advances by its length, while an
 * invalid or cut one is replaced and advances by exactly one, so the loops always move on and end.
 * No state is kept between calls, so a character split over two inputs is not joined again.
 */
#include "source/utf_text.h"

#include <algorithm>

namespace tav {

namespace {

struct ByteRange {
    Byte low;
    Byte high;
};

constexpr ByteRange CONTINUATION{0x80, 0xBF};

// The length of the sequence a lead byte starts and the range its second
// byte must lie in (the well-formed sequences of the Unicode standard):
// narrower second ranges shut out overlong forms, surrogates and values
// past U+10FFFF. A length of 0 marks a byte that starts nothing.
struct LeadByte {
    std::size_t length;
    ByteRange second;
};

// 0xED must be tested before the 0xE1 to 0xEF range that contains it, or surrogates would be let
// through. Continuation bytes, 0xC0, 0xC1 and 0xF5 upwards match no case and fall to length 0.
constexpr LeadByte leadByte(Byte lead) {
    if (lead < 0x80) {
        return {1, CONTINUATION};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, CONTINUATION};
    }
    if (lead == 0xE0) {
        return {3, {0xA0, 0xBF}};
    }
    if (lead == 0xED) {
        return {3, {0x80, 0x9F}};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {3, CONTINUATION};
    }
    if (lead == 0xF0) {
        return {4, {0x90, 0xBF}};
    }
    if (lead == 0xF4) {
        return {4, {0x80, 0x8F}};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {4, CONTINUATION};
    }
    return {0, CONTINUATION};
}

constexpr DecodedCharacter invalid() {
    return {DecodedCharacter::Outcome::Invalid, 0, 0};
}

constexpr DecodedCharacter cut() {
    return {DecodedCharacter::Outcome::Cut, 0, 0};
}

constexpr DecodedCharacter character(char32_t codePoint, std::size_t length) {
    return {DecodedCharacter::Outcome::Character, codePoint, length};
}

const Byte* bytesOf(std::string_view text) {
    return reinterpret_cast<const Byte*>(text.data());
}

} // namespace

DecodedCharacter decodeUtf8(const Byte* bytes, std::size_t count) {
    if (count == 0) {
        return cut();
    }
    const LeadByte lead = leadByte(bytes[0]);
    if (lead.length == 0) {
        return invalid();
    }
    // Indexed by sequence length, each mask keeps the payload bits of the lead byte; entry 0 is
    // never used, as length 0 has returned already.
    static constexpr Byte leadMasks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t codePoint = bytes[0] & leadMasks[lead.length];
    for (std::size_t i = 1; i < lead.length; ++i) {
        if (i >= count) {
            return cut();
        }
        // Only the second byte has a range that depends on the lead; later ones take any
        // continuation byte.
        const ByteRange range = i == 1 ? lead.second : CONTINUATION;
        if (bytes[i] < range.low || bytes[i] > range.high) {
            return invalid();
        }
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (bytes[i] & 0x3Fu);
    }
    return character(codePoint, lead.length);
}

DecodedCharacter decodeUtf8(std::string_view bytes) {
    return decodeUtf8(bytesOf(bytes), bytes.size());
}

DecodedCharacter decodeUtf16(std::u16string_view units) {
    if (units.empty()) {
        return cut();
    }
    const char32_t first = units[0];
    if (isLowSurrogate(first)) {
        return invalid();
    }
    if (!isHighSurrogate(first)) {
        return character(first, 1);
    }
    if (units.size() < 2) {
        return cut();
    }
    const char32_t second = units[1];
    if (!isLowSurrogate(second)) {
        return invalid();
    }
    // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    return character(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), 2);
}

std::size_t encodeUtf8(char32_t code, Byte* out) {
    if (!isScalarValue(code)) {
        // Replaced before the length is chosen, so a surrogate or too large value takes the
        // three-byte branch below.
        code = REPLACEMENT_CHARACTER;
    }
    if (code < 0x80) {
        out[0] = static_cast<Byte>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<Byte>(0xC0 | (code >> 6));
        out[1] = static_cast<Byte>(0x80 | (code & 0x3F));
        return 2;
    }
    // 0x20AC is split into 0x2, 0x02 and 0x2C, written as E2 82 AC.
    if (code < 0x10000) {
        out[0] = static_cast<Byte>(0xE0 | (code >> 12));
        out[1] = static_cast<Byte>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<Byte>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<Byte>(0xF0 | (code >> 18));
    out[1] = static_cast<Byte>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<Byte>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<Byte>(0x80 | (code & 0x3F));
    return 4;
}

void appendUtf8(std::string& out, char32_t code) {
    Byte bytes[4];
    const std::size_t length = encodeUtf8(code, bytes);
    out.append(reinterpret_cast<const char*>(bytes), length);
}

void appendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out.push_back(static_cast<char16_t>(code));
        return;
    }
    // The reverse of the decoder's sum: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
    // D83D and lower bits 0x200 give DE00.
    out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const DecodedCharacter decoded = decodeUtf16(text.substr(at));
        if (decoded.outcome == DecodedCharacter::Outcome::Character) {
            appendUtf8(out, decoded.codePoint);
            at += decoded.length;
        } else {
            // Only the one unit is skipped, so a letter after a lone high surrogate is still
            // decoded by itself and kept.
            out.push_back(LONE_SURROGATE_IN_UTF8);
            ++at;
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text, std::size_t maxUnits) {
    std::u16string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const DecodedCharacter decoded = decodeUtf8(text.substr(at));
        const bool whole = decoded.outcome == DecodedCharacter::Outcome::Character;
        const char32_t code = whole ? decoded.codePoint : REPLACEMENT_CHARACTER;
        // Room is checked before appending, with two units counted for a code past 0xFFFF, so out
        // never exceeds maxUnits.
        if (out.size() + (code >= 0x10000 ? 2 : 1) > maxUnits) {
            break;
        }
        appendUtf16(out, code);
        // A cut sequence is also taken bytewise: E2 82 at the end gives two U+FFFD, one for each
        // byte.
        at += whole ? decoded.length : 1;
    }
    return out;
}

std::string wellFormedUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const DecodedCharacter decoded = decodeUtf8(bytes.substr(at));
        if (decoded.outcome == DecodedCharacter::Outcome::Character) {
            out.append(bytes.substr(at, decoded.length));
            at += decoded.length;
        } else {
            // One bad byte grows to the three bytes of U+FFFD, so the result can outgrow the
            // reserved size.
            appendUtf8(out, REPLACEMENT_CHARACTER);
            ++at;
        }
    }
    return out;
}

std::size_t wholeCharacterUnits(std::u16string_view text, std::size_t maxUnits) {
    const std::size_t units = std::min(text.size(), maxUnits);
    // units < text.size() must come before text[units] is read. For 'A', D83D, DE00 and a limit of
    // 2, the cut falls inside the pair and 1 is returned.
    if (units > 0 && units < text.size() && isHighSurrogate(text[units - 1]) && isLowSurrogate(text[units])) {
        return units - 1;
    }
    return units;
}

} // namespace tav
