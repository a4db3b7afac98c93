#include "inspect/code_point.h"

#include "settings/utf_text.h"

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

} // namespace

DecodedCharacter decodeUtf8(const Byte* bytes, std::size_t count) {
    if (count == 0) {
        return cut();
    }
    const LeadByte lead = leadByte(bytes[0]);
    if (lead.length == 0) {
        return invalid();
    }
    static constexpr Byte leadMasks[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t codePoint = bytes[0] & leadMasks[lead.length];
    for (std::size_t i = 1; i < lead.length; ++i) {
        // A wrong byte makes the sequence invalid even where it is cut
        // further on: no later data could mend it.
        if (i >= count) {
            return cut();
        }
        const ByteRange range = i == 1 ? lead.second : CONTINUATION;
        if (bytes[i] < range.low || bytes[i] > range.high) {
            return invalid();
        }
        codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
    }
    return character(codePoint, lead.length);
}

DecodedCharacter decodeUtf16le(const Byte* bytes, std::size_t count) {
    if (count < 2) {
        return cut();
    }
    const char32_t first = static_cast<char32_t>(bytes[0] | (bytes[1] << 8));
    if (first >= 0xDC00 && first <= 0xDFFF) {
        return invalid();
    }
    if (first < 0xD800 || first > 0xDBFF) {
        return character(first, 2);
    }
    if (count < 4) {
        return cut();
    }
    const char32_t second = static_cast<char32_t>(bytes[2] | (bytes[3] << 8));
    if (second < 0xDC00 || second > 0xDFFF) {
        return invalid();
    }
    return character(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00), 4);
}

std::string encodeUtf8(char32_t codePoint) {
    std::string out;
    appendUtf8(out, codePoint);
    return out;
}

InspectBytes encodeUtf16le(char32_t codePoint) {
    InspectBytes out;
    auto unit = [&out](char32_t value) {
        out.push(static_cast<Byte>(value & 0xFF));
        out.push(static_cast<Byte>(value >> 8));
    };
    if (codePoint < 0x10000) {
        unit(codePoint);
    } else {
        const char32_t offset = codePoint - 0x10000;
        unit(0xD800 + (offset >> 10));
        unit(0xDC00 + (offset & 0x3FF));
    }
    return out;
}

} // namespace tav
