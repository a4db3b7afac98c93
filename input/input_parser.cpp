#include "input/input_parser.h"

#include "inspect/inspect_types.h"
#include "inspect/inspect_write.h"
#include "source/utf_text.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <optional>
#include <string>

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

// UTF-16 to UTF-8, whole characters only; a lone surrogate becomes '?', as
// utf16ToUtf8 writes it.
[[nodiscard]] Conversion convertNarrow(std::u16string_view text, Byte* output, Size room) {
    Conversion conversion;
    while (conversion.unitsConsumed < text.size()) {
        const DecodedCharacter decoded = decodeUtf16(text.substr(conversion.unitsConsumed));
        Byte encoded[4];
        Size length = 1;
        std::size_t units = 1;
        if (decoded.outcome == DecodedCharacter::Outcome::Character) {
            length = encodeUtf8(decoded.codePoint, encoded);
            units = decoded.length;
        } else {
            encoded[0] = static_cast<Byte>(LONE_SURROGATE_IN_UTF8);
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
    const std::size_t units = wholeCharacterUnits(text, room / 2);
    conversion.complete = units == text.size();
    for (std::size_t index = 0; index < units; ++index) {
        output[2 * index] = static_cast<Byte>(text[index] & 0xFF);
        output[2 * index + 1] = static_cast<Byte>(text[index] >> 8);
    }
    conversion.bytesWritten = 2 * units;
    conversion.unitsConsumed = units;
    return conversion;
}

// Where a token's output goes: bytes, and wild bits when the caller wants them.
struct Output {
    Byte* bytes;
    Byte* wildBits; // may be null
    Size capacity;
    Size position = 0;
    bool masked = false;

    void put(Byte value, Byte wild) {
        bytes[position] = static_cast<Byte>(value & ~wild);
        if (wildBits != nullptr) {
            wildBits[position] = wild;
        }
        masked = masked || wild != 0;
        ++position;
    }
    [[nodiscard]] Size room() const { return capacity - position; }
};

// What reading one of the new tokens gave.
struct TokenRead {
    std::size_t end = 0;  // the cursor after the token
    bool complete = true; // false when room ran out, which ends the parse
    std::string refusal;  // the text is refused as a whole
};

[[nodiscard]] std::string characterPlace(std::size_t index) {
    return "character " + std::to_string(index + 1);
}

// The end of a quoted segment starting at from: its closing quote, or the
// end of the text when it has none.
[[nodiscard]] std::size_t closingQuote(std::u16string_view text, std::size_t from) {
    const std::size_t quote = text.find(QUOTE, from);
    return quote == std::u16string_view::npos ? text.size() : quote;
}

[[nodiscard]] std::size_t afterClosingQuote(std::u16string_view text, std::size_t closing) {
    return closing < text.size() ? closing + 1 : closing;
}

// X"...": from is the first character after the opening quote. Pairs of hex
// digits or ?, runs of them parted by spaces.
[[nodiscard]] TokenRead readHexToken(std::u16string_view text, std::size_t from, Output& output) {
    TokenRead read;
    const std::size_t closing = closingQuote(text, from);
    read.end = afterClosingQuote(text, closing);
    // The whole token is checked before any byte is written, so a refusal
    // names the first fault whatever the capacity.
    std::size_t runStart = from;
    for (std::size_t at = from; at <= closing; ++at) {
        if (at == closing || text[at] == SPACE) {
            if ((at - runStart) % 2 != 0) {
                return {read.end, true,
                        "X\"...\" takes whole bytes, two digits each: the digit at " +
                            characterPlace(at - 1) + " has no second one."};
            }
            runStart = at + 1;
        } else if (text[at] != u'?' && hexDigit(text[at]) < 0) {
            return {read.end, true,
                    "X\"...\" takes hex digits and ?: " + characterPlace(at) + " is neither."};
        }
    }
    for (std::size_t at = from; at < closing;) {
        if (text[at] == SPACE) {
            ++at;
            continue;
        }
        if (output.room() == 0) {
            read.complete = false;
            return read;
        }
        const auto nibble = [](char16_t digit) { return digit == u'?' ? 0 : hexDigit(digit); };
        const auto wild = [](char16_t digit) { return digit == u'?' ? 0xF : 0; };
        output.put(static_cast<Byte>(nibble(text[at]) << 4 | nibble(text[at + 1])),
                   static_cast<Byte>(wild(text[at]) << 4 | wild(text[at + 1])));
        at += 2;
    }
    return read;
}

[[nodiscard]] bool isAsciiLetter(Byte value) {
    return (value >= 'A' && value <= 'Z') || (value >= 'a' && value <= 'z');
}

// I"...": the text's UTF-8 bytes, ASCII letters free in the case bit.
[[nodiscard]] TokenRead readCaseFreeToken(std::u16string_view text, std::size_t from, Output& output) {
    TokenRead read;
    const std::size_t closing = closingQuote(text, from);
    const Size first = output.position;
    const Conversion conversion =
        convertNarrow(text.substr(from, closing - from), output.bytes + first, output.room());
    constexpr Byte CASE_BIT = 0x20;
    for (Size index = first; index < first + conversion.bytesWritten; ++index) {
        output.put(output.bytes[index], isAsciiLetter(output.bytes[index]) ? CASE_BIT : 0);
    }
    read.complete = conversion.complete;
    read.end = afterClosingQuote(text, closing);
    return read;
}

// The inspector type a TYPE:VALUE token at cursor names, or none when the
// token is not of that form.
[[nodiscard]] std::optional<InspectType> typeOfToken(std::u16string_view text, std::size_t cursor,
                                                     std::size_t& valueStart) {
    const std::size_t tokenEnd = std::min(text.find(SPACE, cursor), text.size());
    const std::size_t colon = text.find(u':', cursor);
    // The longest type name, time32le, has 8 letters.
    constexpr std::size_t LONGEST_NAME = 8;
    if (colon == std::u16string_view::npos || colon >= tokenEnd || colon == cursor ||
        colon - cursor > LONGEST_NAME) {
        return std::nullopt;
    }
    std::string name;
    for (std::size_t at = cursor; at < colon; ++at) {
        if (text[at] > 0x7F) {
            return std::nullopt;
        }
        name += static_cast<char>(text[at]);
    }
    valueStart = colon + 1;
    return inspectTypeNamed(name);
}

[[nodiscard]] TokenRead readTypedToken(std::u16string_view text, const InspectType& type,
                                       std::size_t valueStart, Output& output) {
    TokenRead read;
    read.end = std::min(text.find(SPACE, valueStart), text.size());
    const EncodedValue value = encodeValue(type, utf16ToUtf8(text.substr(valueStart, read.end - valueStart)));
    if (!value.accepted()) {
        read.refusal = value.refusal;
        return read;
    }
    // Cut at the capacity like a number: the bytes that fit.
    const Size written = std::min<Size>(value.bytes.count, output.room());
    for (Size index = 0; index < written; ++index) {
        output.put(value.bytes.bytes[index], 0);
    }
    read.complete = written == value.bytes.count && output.room() > 0;
    return read;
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

bool InputPattern::masked() const {
    return std::any_of(wildBits.begin(), wildBits.begin() + static_cast<std::ptrdiff_t>(count),
                       [](Byte wild) { return wild != 0; });
}

std::uint64_t InputPattern::leadingValue(std::size_t byteCount) const {
    std::uint64_t value = 0;
    for (std::size_t index = std::min<std::size_t>({byteCount, 8, bytes.size()}); index-- > 0;) {
        value = (value << 8) | bytes[index];
    }
    return value;
}

ParsedBytes parseInput(std::u16string_view text, Byte* output, Byte* wildBits, Size capacity) {
    text = text.substr(0, text.find(u'\0'));
    Output out{output, wildBits, capacity};
    std::size_t cursor = 0;
    while (cursor < text.size() && out.position < capacity) {
        if (text[cursor] == SPACE) {
            ++cursor;
            continue;
        }
        std::optional<std::uint64_t> number = scanHexadecimal(text, cursor);
        if (!number) {
            number = scanDecimal(text, cursor);
        }
        if (number) {
            const Size room = out.room();
            const Size written = emitNumber(*number, output + out.position, room);
            if (wildBits != nullptr) {
                std::fill(wildBits + out.position, wildBits + out.position + written, Byte{0});
            }
            out.position += written;
            if (written == room) {
                break;
            }
            const std::size_t nextSpace = text.find(SPACE, cursor);
            cursor = nextSpace == std::u16string_view::npos ? text.size() : nextSpace;
            continue;
        }

        const bool prefixedQuote = cursor + 1 < text.size() && text[cursor + 1] == QUOTE;
        std::size_t valueStart = 0;
        std::optional<InspectType> type;
        TokenRead token;
        if (prefixedQuote && text[cursor] == u'X') {
            token = readHexToken(text, cursor + 2, out);
        } else if (prefixedQuote && text[cursor] == u'I') {
            token = readCaseFreeToken(text, cursor + 2, out);
        } else if ((type = typeOfToken(text, cursor, valueStart))) {
            token = readTypedToken(text, *type, valueStart, out);
        } else {
            token.end = std::u16string_view::npos;
        }
        if (!token.refusal.empty()) {
            return {0, false, std::move(token.refusal)};
        }
        if (token.end != std::u16string_view::npos) {
            if (!token.complete) {
                break;
            }
            cursor = token.end;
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
            const std::size_t quote = segment.find(QUOTE);
            closed = quote != std::u16string_view::npos;
            segment = segment.substr(0, closed ? quote : segment.size());
        }
        const Conversion conversion = wide ? convertWide(segment, output + out.position, out.room())
                                           : convertNarrow(segment, output + out.position, out.room());
        if (wildBits != nullptr) {
            std::fill(wildBits + out.position, wildBits + out.position + conversion.bytesWritten, Byte{0});
        }
        out.position += conversion.bytesWritten;
        if (!conversion.complete || !(quoted || wide)) {
            break;
        }
        cursor += conversion.unitsConsumed + (closed ? 1 : 0);
    }
    return {out.position, out.masked, {}};
}

Size parseInput(std::u16string_view text, Byte* output, Size capacity) {
    return parseInput(text, output, nullptr, capacity).count;
}

InputPattern parseInput(std::u16string_view text) {
    // No UTF-16 unit gives more than three bytes: a character of the basic
    // plane as UTF-8 (a pair gives four for two units, a number at most two
    // a character, "-1" its four).
    constexpr Size MOST_BYTES_PER_UNIT = 3;
    InputPattern pattern;
    const Size capacity = MOST_BYTES_PER_UNIT * text.size();
    pattern.bytes.assign(capacity + InputPattern::LEADING_BYTES, Byte{0});
    pattern.wildBits.assign(capacity + InputPattern::LEADING_BYTES, Byte{0});
    ParsedBytes parsed = parseInput(text, pattern.bytes.data(), pattern.wildBits.data(), capacity);
    if (!parsed.refusal.empty()) {
        // A refused text gives no pattern: nothing of it is kept.
        InputPattern refused;
        refused.refusal = std::move(parsed.refusal);
        return refused;
    }
    pattern.count = parsed.count;
    pattern.bytes.resize(std::max<std::size_t>(pattern.count, InputPattern::LEADING_BYTES));
    pattern.bytes.shrink_to_fit();
    pattern.wildBits.resize(pattern.bytes.size());
    pattern.wildBits.shrink_to_fit();
    return pattern;
}

} // namespace tav
