#include "input/input_parser.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>

namespace tav {

namespace {

constexpr char16_t SPACE = u' ';
constexpr char16_t QUOTE = u'"';
constexpr std::uint64_t ALL_ONES = std::numeric_limits<std::uint64_t>::max();

[[nodiscard]] int decimalDigit(char16_t character) {
    return character >= u'0' && character <= u'9' ? character - u'0' : -1;
}

// Accumulates digits of the given base from position on, saturating at 2^64-1.
// Returns the value, or nothing when no digit stands at position.
template <typename DigitOf>
[[nodiscard]] std::optional<std::uint64_t> scanDigits(std::u16string_view text, std::size_t position,
                                                      std::uint64_t base, DigitOf digitOf) {
    std::uint64_t value = 0;
    bool converted = false;
    for (; position < text.size(); ++position) {
        const int digit = digitOf(text[position]);
        if (digit < 0) {
            break;
        }
        converted = true;
        const auto digitValue = static_cast<std::uint64_t>(digit);
        if (value > (ALL_ONES - digitValue) / base) {
            value = ALL_ONES;
        } else {
            value = value * base + digitValue;
        }
    }
    if (!converted) {
        return std::nullopt;
    }
    return value;
}

[[nodiscard]] std::optional<std::uint64_t> scanHexadecimal(std::u16string_view text, std::size_t position) {
    if (text.substr(position, 2) != u"0x") {
        return std::nullopt;
    }
    return scanDigits(text, position + 2, 16, hexDigit);
}

[[nodiscard]] std::optional<std::uint64_t> scanDecimal(std::u16string_view text, std::size_t position) {
    bool negative = false;
    if (position < text.size() && (text[position] == u'+' || text[position] == u'-')) {
        negative = text[position] == u'-';
        ++position;
    }
    const std::optional<std::uint64_t> magnitude = scanDigits(text, position, 10, decimalDigit);
    if (!magnitude || !negative) {
        return magnitude;
    }
    constexpr std::uint64_t limit32 = std::uint64_t{1} << 31;
    constexpr std::uint64_t limit64 = std::uint64_t{1} << 63;
    if (*magnitude <= limit32) {
        return static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(*magnitude));
    }
    return 0u - std::min(*magnitude, limit64);
}

// Writes value little-endian in the bytes it needs. Returns the bytes
// written, fewer than needed when room ran out.
[[nodiscard]] Size emitNumber(std::uint64_t value, Byte* output, Size room) {
    const Size needed = value == 0 ? 1 : static_cast<Size>(std::bit_width(value) + 7) / 8;
    const Size written = std::min(needed, room);
    for (Size index = 0; index < written; ++index) {
        output[index] = static_cast<Byte>(value >> (8 * index));
    }
    return written;
}

struct Conversion {
    Size bytesWritten = 0;
    std::size_t unitsConsumed = 0;
    bool complete = true; // false when room ran out before the text's end
};

[[nodiscard]] bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
[[nodiscard]] bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// UTF-16 to UTF-8, whole characters only; a lone surrogate becomes '?'.
[[nodiscard]] Conversion convertNarrow(std::u16string_view text, Byte* output, Size room) {
    Conversion conversion;
    while (conversion.unitsConsumed < text.size()) {
        const std::size_t at = conversion.unitsConsumed;
        char32_t codePoint = text[at];
        std::size_t units = 1;
        if (isHighSurrogate(text[at]) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) {
            codePoint = 0x10000 + ((char32_t{text[at]} - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00);
            units = 2;
        } else if (isHighSurrogate(text[at]) || isLowSurrogate(text[at])) {
            codePoint = U'?';
        }
        Byte encoded[4];
        Size length = 0;
        if (codePoint < 0x80) {
            encoded[length++] = static_cast<Byte>(codePoint);
        } else if (codePoint < 0x800) {
            encoded[length++] = static_cast<Byte>(0xC0 | (codePoint >> 6));
            encoded[length++] = static_cast<Byte>(0x80 | (codePoint & 0x3F));
        } else if (codePoint < 0x10000) {
            encoded[length++] = static_cast<Byte>(0xE0 | (codePoint >> 12));
            encoded[length++] = static_cast<Byte>(0x80 | ((codePoint >> 6) & 0x3F));
            encoded[length++] = static_cast<Byte>(0x80 | (codePoint & 0x3F));
        } else {
            encoded[length++] = static_cast<Byte>(0xF0 | (codePoint >> 18));
            encoded[length++] = static_cast<Byte>(0x80 | ((codePoint >> 12) & 0x3F));
            encoded[length++] = static_cast<Byte>(0x80 | ((codePoint >> 6) & 0x3F));
            encoded[length++] = static_cast<Byte>(0x80 | (codePoint & 0x3F));
        }
        if (length > room - conversion.bytesWritten) {
            conversion.complete = false;
            return conversion;
        }
        std::copy(encoded, encoded + length, output + conversion.bytesWritten);
        conversion.bytesWritten += length;
        conversion.unitsConsumed += units;
    }
    return conversion;
}

// UTF-16LE code units, whole characters only (a surrogate pair is never split).
[[nodiscard]] Conversion convertWide(std::u16string_view text, Byte* output, Size room) {
    Conversion conversion;
    std::size_t units = std::min<std::size_t>(text.size(), room / 2);
    if (units < text.size()) {
        conversion.complete = false;
        if (units > 0 && isHighSurrogate(text[units - 1]) && isLowSurrogate(text[units])) {
            --units;
        }
    }
    for (std::size_t index = 0; index < units; ++index) {
        output[2 * index] = static_cast<Byte>(text[index] & 0xFF);
        output[2 * index + 1] = static_cast<Byte>(text[index] >> 8);
    }
    conversion.bytesWritten = 2 * units;
    conversion.unitsConsumed = units;
    return conversion;
}

} // namespace

int hexDigit(char16_t character) {
    if (character >= u'0' && character <= u'9') {
        return character - u'0';
    }
    if (character >= u'a' && character <= u'f') {
        return character - u'a' + 10;
    }
    if (character >= u'A' && character <= u'F') {
        return character - u'A' + 10;
    }
    return -1;
}

std::uint64_t InputPattern::leadingValue(std::size_t byteCount) const {
    std::uint64_t value = 0;
    for (std::size_t index = std::min<std::size_t>({byteCount, 8, bytes.size()}); index-- > 0;) {
        value = (value << 8) | bytes[index];
    }
    return value;
}

Size parseInput(std::u16string_view text, Byte* output, Size capacity) {
    text = text.substr(0, text.find(u'\0'));
    std::size_t cursor = 0;
    Size position = 0;
    while (cursor < text.size() && position < capacity) {
        if (text[cursor] == SPACE) {
            ++cursor;
            continue;
        }
        std::optional<std::uint64_t> number = scanHexadecimal(text, cursor);
        if (!number) {
            number = scanDecimal(text, cursor);
        }
        if (number) {
            const Size room = capacity - position;
            const Size written = emitNumber(*number, output + position, room);
            position += written;
            if (written == room) {
                break;
            }
            const std::size_t nextSpace = text.find(SPACE, cursor);
            cursor = nextSpace == std::u16string_view::npos ? text.size() : nextSpace;
            continue;
        }

        const bool quoted = text[cursor] == QUOTE;
        if (quoted) {
            ++cursor;
        }
        // "L" alone is the letter, not the start of a wide text.
        const bool lone = quoted && text.substr(cursor, 2) == u"L\"" &&
                          (cursor + 2 == text.size() || text[cursor + 2] == SPACE);
        const bool wide = !lone && text.substr(cursor, 2) == u"L\"";
        if (wide) {
            cursor += 2;
        }
        std::u16string_view segment = text.substr(cursor);
        bool closed = false;
        if (quoted || wide) {
            const std::size_t closingQuote = segment.find(QUOTE);
            closed = closingQuote != std::u16string_view::npos;
            segment = segment.substr(0, closed ? closingQuote : segment.size());
        }
        const Conversion conversion = wide ? convertWide(segment, output + position, capacity - position)
                                           : convertNarrow(segment, output + position, capacity - position);
        position += conversion.bytesWritten;
        if (!conversion.complete || !(quoted || wide)) {
            break;
        }
        cursor += conversion.unitsConsumed + (closed ? 1 : 0);
    }
    return position;
}

InputPattern parseInput(std::u16string_view text) {
    // No UTF-16 unit gives more than three bytes: a character of the basic
    // plane as UTF-8 (a pair gives four for two units, a number at most two
    // a character, "-1" its four).
    constexpr Size MOST_BYTES_PER_UNIT = 3;
    InputPattern pattern;
    pattern.bytes.assign(MOST_BYTES_PER_UNIT * text.size() + InputPattern::LEADING_BYTES, Byte{0});
    pattern.count = parseInput(text, pattern.bytes.data(), MOST_BYTES_PER_UNIT * text.size());
    pattern.bytes.resize(std::max<std::size_t>(pattern.count, InputPattern::LEADING_BYTES));
    pattern.bytes.shrink_to_fit();
    return pattern;
}

} // namespace tav
