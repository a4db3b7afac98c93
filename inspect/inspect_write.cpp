/*
 * Turns a typed text into the bytes of one inspector type, or into a message that says what the
 * type takes. typedBytes picks a parser by kind; the number parsers each give a 64-bit pattern,
 * which storeBits then lays out in the type's width and byte order, while characters go straight
 * to their encoders. A parser signals a refusal with an empty optional, and encodeValue answers
 * that with the text built by hint, so the limits in hint must stay in step with those the parsers
 * check.
 */
#include "inspect/inspect_write.h"

#include "inspect/byte_order.h"
#include "inspect/code_point.h"
#include "inspect/inspect_read.h"
#include "inspect/utc_time.h"
#include "settings/blank_trim.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace tav {

namespace {

// The whole text must be the number: from_chars stops quietly at the first character it cannot
// use, so "12x" is caught only by comparing end. It takes no leading plus, and a minus only for a
// signed Number.
template <typename Number> std::optional<Number> wholeNumber(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The bits a decimal or 0x-hex text names for an integer of width bytes.
std::optional<std::uint64_t> integerBits(std::string_view text, std::size_t width, bool isSigned) {
    const unsigned bits = 8 * static_cast<unsigned>(width);
    // Shifting a 64-bit number by 64 is undefined, so the full width has its own case; width 1
    // gives 0xFF.
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        const std::string_view digits = text.substr(2);
        // Hex names bits, not a value, so the digit count is the range check: two digits fill one
        // byte, and i8 takes 0xFF as -1. Leading zeros count too, so 0x001 is refused for one
        // byte.
        if (digits.size() > 2 * width) {
            return std::nullopt;
        }
        return wholeNumber<std::uint64_t>(digits, 16);
    }
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        // With the plus gone, "+-5" would otherwise pass as -5.
        if (text.starts_with('-') || text.starts_with('+')) {
            return std::nullopt;
        }
    }
    if (text.starts_with('-')) {
        const auto value = wholeNumber<std::int64_t>(text);
        // -0 is 0, which every row holds; any other negative needs a sign.
        if (value == 0) {
            return 0;
        }
        // An unparsed text also lands here, since an empty optional is not equal to 0. For i8 the
        // bound is -128, so -129 is refused; at 64 bits from_chars has already refused what does
        // not fit, and the shift is skipped.
        if (!value || !isSigned || (bits < 64 && *value < -(std::int64_t{1} << (bits - 1)))) {
            return std::nullopt;
        }
        // Cuts the widened sign down to the type's bits: -1 becomes 0xFF for i8.
        return static_cast<std::uint64_t>(*value) & mask;
    }
    const auto value = wholeNumber<std::uint64_t>(text);
    // A signed type loses its top bit to the sign: for i8 0xFF becomes 127.
    const std::uint64_t largest = isSigned ? mask >> 1 : mask;
    if (!value || *value > largest) {
        return std::nullopt;
    }
    return *value;
}

template <typename Floating> std::optional<Floating> floatingValue(std::string_view text) {
    // from_chars takes no plus, so one is removed by hand, and a second sign is refused.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) {
            return std::nullopt;
        }
    }
    Floating value{};
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // A number too large for Floating comes back as an error, not as infinity: 1e39 is refused for
    // a float, while a typed inf is taken.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> floatBits(std::string_view text, std::size_t width) {
    // Parsed directly as the type's own width, so the decimal text is rounded once; going through
    // double could round twice and give a neighbouring float.
    if (width == 4) {
        const auto value = floatingValue<float>(text);
        return value ? std::optional<std::uint64_t>(std::bit_cast<std::uint32_t>(*value)) : std::nullopt;
    }
    const auto value = floatingValue<double>(text);
    return value ? std::optional<std::uint64_t>(std::bit_cast<std::uint64_t>(*value)) : std::nullopt;
}

std::optional<std::uint64_t> timeBits(std::string_view text, std::size_t width) {
    // A date is tried first. A plain number cannot be mistaken for one, because a date needs its
    // dashes and colons.
    std::optional<std::int64_t> seconds = utcSeconds(text);
    if (!seconds) {
        seconds = wholeNumber<std::int64_t>(text.starts_with('+') ? text.substr(1) : text);
    }
    if (!seconds) {
        return std::nullopt;
    }
    if (width == 4 && (*seconds < std::numeric_limits<std::int32_t>::min() ||
                       *seconds > std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    // The row shows a date for every value it takes: seconds outside years
    // 1 to 9999 would be written and then shown as "out of range".
    if (*seconds < FIRST_UTC_SECOND || *seconds > LAST_UTC_SECOND) {
        return std::nullopt;
    }
    // A negative count keeps its sign bits up to bit 63; for time32le storeBits writes just the
    // low four bytes, which hold the same number.
    return static_cast<std::uint64_t>(*seconds);
}

std::optional<std::uint64_t> binaryBits(std::string_view text) {
    std::uint64_t bits = 0;
    int digits = 0;
    for (const char c : text) {
        if (c == ' ') {
            continue;
        }
        // Digits are counted apart from the value, so leading zeros use up places too and a ninth
        // digit is refused.
        if ((c != '0' && c != '1') || ++digits > 8) {
            return std::nullopt;
        }
        bits = (bits << 1) | static_cast<std::uint64_t>(c - '0');
    }
    // Fewer than eight digits fill the low bits: "101" is 5. No digit at all is refused rather
    // than read as 0.
    return digits > 0 ? std::optional<std::uint64_t>(bits) : std::nullopt;
}

// A code point typed as itself (the whole text one character) or as U+hex.
std::optional<char32_t> typedCodePoint(std::string_view text) {
    const DecodedCharacter single = decodeUtf8(reinterpret_cast<const Byte*>(text.data()), text.size());
    // Tested before trimming, or a lone space would be trimmed away. Comparing the length refuses
    // a text with more after its first character.
    if (single.outcome == DecodedCharacter::Outcome::Character && single.length == text.size()) {
        return single.codePoint;
    }
    const std::string_view name = trimBlanks(text);
    if (!name.starts_with("U+") && !name.starts_with("u+")) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(2);
    // Six digits are enough for 10FFFF. A bare "U+" fails in wholeNumber, which refuses an empty
    // text.
    const auto value = digits.size() <= 6 ? wholeNumber<std::uint32_t>(digits, 16) : std::nullopt;
    if (!value || *value > LAST_CODE_POINT || isSurrogate(*value)) {
        return std::nullopt;
    }
    return static_cast<char32_t>(*value);
}

template <typename Floating> std::string floatHint() {
    // The same precision as the row shows, so the limit printed here is itself accepted:
    // 3.40282347e+38 for f32 reads back as the largest float, where fewer digits could round past
    // it.
    const int precision = sizeof(Floating) == 4 ? 9 : 17;
    char largest[64];
    const auto end = std::to_chars(largest, largest + sizeof largest, std::numeric_limits<Floating>::max(),
                                   std::chars_format::general, precision);
    return "a decimal number (1.5, -2.5e-3) no larger than " + std::string(largest, end.ptr) +
           " and not so small that it becomes 0, or inf, -inf, nan";
}

std::string hint(const InspectType& type) {
    const unsigned bits = 8 * static_cast<unsigned>(type.width);
    const std::string hexDigits = std::to_string(2 * type.width);
    switch (type.kind) {
    case InspectKind::Unsigned: {
        const std::uint64_t largest = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        return "a whole number from 0 to " + std::to_string(largest) + ", or 0x and at most " + hexDigits +
               " hex digits";
    }
    case InspectKind::Signed: {
        // Unsigned arithmetic, so that largest + 1 does not overflow at 64 bits; at 8 bits it
        // gives 127 and 128.
        const std::uint64_t largest = (std::uint64_t{1} << (bits - 1)) - 1;
        return "a whole number from -" + std::to_string(largest + 1) + " to " + std::to_string(largest) +
               ", or 0x and at most " + hexDigits + " hex digits";
    }
    case InspectKind::Float:
        return type.width == 4 ? floatHint<float>() : floatHint<double>();
    case InspectKind::Utf8:
    case InspectKind::Utf16:
        return "one character, or U+ and its code point in hex (U+00E9), at most U+10FFFF and no "
               "surrogate";
    case InspectKind::Time:
        if (type.width == 4) {
            // value() cannot throw: the 32-bit range, 1901-12-13 20:45:52 to 2038-01-19 03:14:07,
            // lies well inside the years utcText writes.
            return "a date and time in UTC from " +
                   utcText(std::numeric_limits<std::int32_t>::min()).value() + " to " +
                   utcText(std::numeric_limits<std::int32_t>::max()).value() +
                   ", or whole seconds since 1970 from -2147483648 to 2147483647";
        }
        return "a date and time in UTC from " + utcText(FIRST_UTC_SECOND).value() + " to " +
               utcText(LAST_UTC_SECOND).value() + ", or whole seconds since 1970 from " +
               std::to_string(FIRST_UTC_SECOND) + " to " + std::to_string(LAST_UTC_SECOND);
    case InspectKind::Binary:
        return "one to eight binary digits, highest first (0100 0001)";
    }
    return {};
}

std::optional<InspectBytes> typedBytes(const InspectType& type, std::string_view text) {
    std::optional<std::uint64_t> bits;
    switch (type.kind) {
    case InspectKind::Utf8:
    case InspectKind::Utf16: {
        // The text goes in untrimmed, unlike in the cases below, because typedCodePoint must see a
        // space as a character.
        const auto codePoint = typedCodePoint(text);
        if (!codePoint) {
            return std::nullopt;
        }
        if (type.kind == InspectKind::Utf16) {
            return encodeUtf16le(*codePoint);
        }
        InspectBytes bytes;
        // The count grows with each push, so it ends as the encoded length, which for characters
        // can exceed type.width.
        for (const char c : encodeUtf8(*codePoint)) {
            bytes.push(static_cast<Byte>(c));
        }
        return bytes;
    }
    case InspectKind::Unsigned:
    case InspectKind::Signed:
        bits = integerBits(trimBlanks(text), type.width, type.kind == InspectKind::Signed);
        break;
    case InspectKind::Float:
        bits = floatBits(trimBlanks(text), type.width);
        break;
    case InspectKind::Time:
        bits = timeBits(trimBlanks(text), type.width);
        break;
    case InspectKind::Binary:
        bits = binaryBits(trimBlanks(text));
        break;
    }
    if (!bits) {
        return std::nullopt;
    }
    InspectBytes bytes;
    // storeBits fills the array directly and leaves count alone, so it is set here.
    bytes.count = type.width;
    storeBits(*bits, bytes.bytes.data(), type.width, type.bigEndian);
    return bytes;
}

} // namespace

EncodedValue encodeValue(const InspectType& type, std::string_view text) {
    if (const auto bytes = typedBytes(type, text)) {
        return {*bytes, {}};
    }
    // The refusal must not be empty, as accepted() judges by that alone. For u8 it ends "it takes
    // a whole number from 0 to 255, or 0x and at most 2 hex digits."
    return {{}, "The value does not fit " + std::string(type.name) + ": it takes " + hint(type) + "."};
}

} // namespace tav
