/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Malformed input never stops a
 * conversion: each bad byte or unpaired surrogate becomes U+FFFD and the work goes on with the
 * next one. Decoding checks the sequence completely before it moves past the continuation bytes,
 * and the only early stop is the unit limit of utf8ToUtf16.
 */
#include "settings/utf_text.h"

#include <cstdint>

namespace tav {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Decodes one character at text[position], advancing position past the
// bytes it used (one byte for an invalid sequence).
char32_t decodeUtf8(std::string_view text, std::size_t& position) {
    // The caller guarantees position < text.size(). The cast matters where char is signed: 0xE2
    // would be negative and pass the test for ASCII below.
    const auto lead = static_cast<std::uint8_t>(text[position]);
    ++position;
    if (lead < 0x80) {
        return lead;
    }
    std::size_t continuation = 0;
    char32_t code = 0;
    char32_t smallest = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms. 0x80 to 0xBF are
    // continuation bytes, and leads above 0xF4 would pass U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
        code = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        code = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        code = lead & 0x07;
        smallest = 0x10000;
    } else {
        return replacementCharacter;
    }
    if (text.size() - position < continuation) {
        return replacementCharacter;
    }
    for (std::size_t index = 0; index < continuation; ++index) {
        const auto next = static_cast<std::uint8_t>(text[position + index]);
        if ((next & 0xC0) != 0x80) {
            return replacementCharacter;
        }
        // For E2 82 AC the code goes from 0x2 to 0x82 to 0x20AC, the euro sign.
        code = (code << 6) | (next & 0x3F);
    }
    // Well-formed bytes can still carry a forbidden value: E0 80 80 gives 0, below 0x800, and ED
    // A0 80 gives the surrogate 0xD800.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return replacementCharacter;
    }
    // Reached only on success. After an error just the lead byte is used up, so E2 41 gives U+FFFD
    // and then "A" instead of losing the letter.
    position += continuation;
    return code;
}

} // namespace

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // A lower bound, since each unit yields at least one byte; the string grows for text beyond
    // ASCII.
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char32_t unit = text[index];
        if (isHighSurrogate(unit) && index + 1 < text.size() && isLowSurrogate(text[index + 1])) {
            const char32_t low = text[index + 1];
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of index then
            // skips the low half.
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++index;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, replacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text, std::size_t maxUnits) {
    std::u16string out;
    std::size_t position = 0;
    while (position < text.size()) {
        const char32_t code = decodeUtf8(text, position);
        if (code >= 0x10000) {
            // With a limit of 3 and 2 units written, a pair does not fit and the conversion ends
            // at 2. It does not go on to look for a shorter character, which would leave a gap in
            // the text.
            if (out.size() + 2 > maxUnits) {
                break;
            }
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            if (out.size() + 1 > maxUnits) {
                break;
            }
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

} // namespace tav
