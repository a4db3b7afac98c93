/*
 * Turns plain numbers and bytes into the texts of the status row, keeping no state between calls.
 * composeStatus joins the position, size and value texts, while mappingText and offsetSizeFor
 * stand apart from it. A caller first asks valueByteCount how many bytes to read, then hands over
 * what the read yielded.
 */
#include "commands/status_text.h"

#include "source/memory_map.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace tav {

namespace {

std::u16string widen(const std::string& text) {
    return {text.begin(), text.end()};
}

// Digits come out lowest first and are reversed at the end: 5 in base 2 yields 1, 0, 1. The
// do-while lets 0 give "0" rather than an empty text. The base must lie between 2 and 16.
std::string inBase(std::uint32_t value, unsigned base) {
    std::string digits;
    do {
        digits.push_back("0123456789ABCDEF"[value % base]);
        value /= base;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

} // namespace

std::string mappingText(const MappedSpan* span) {
    if (span == nullptr) {
        return "unmapped";
    }
    return (span->name.empty() ? std::string("anonymous") : span->name) + " " + span->permissions;
}

std::int32_t offsetSizeFor(Size upperSize, Size lowerSize) {
    const Size larger = std::max(upperSize, lowerSize);
    // Adding 7 rounds up to whole bytes: 0x10000 takes 17 bits, and 24 / 8 gives 3. A size of 0
    // gives 0, which the clamp raises to 2.
    const auto bytes = static_cast<std::int32_t>((std::bit_width(larger) + 7) / 8);
    return std::clamp(bytes, 2, 8);
}

std::u16string positionText(Address selectionStart) {
    char text[32];
    std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(selectionStart));
    return widen(text);
}

std::u16string sizeText(Size selectionLength, Size bufferSize) {
    return formatSize(selectionLength <= 1 ? bufferSize : selectionLength);
}

Size valueByteCount(Size selectionLength) {
    return std::min<Size>(selectionLength, 4);
}

std::u16string valueText(const Byte* bytes, Size count, std::int32_t baseNumber) {
    if (count == 0 || bytes == nullptr) {
        return {};
    }
    std::uint32_t value = 0;
    const Size used = std::min<Size>(count, 4);
    for (Size index = 0; index < used; ++index) {
        // Bytes 34 12 give 0x34 | 0x1200 = 0x1234.
        value |= static_cast<std::uint32_t>(bytes[index]) << (8 * index);
    }
    switch (baseNumber) {
    case 10:
        // Only a full four bytes can show a minus sign: a lone FF gives 255.
        return widen(std::to_string(static_cast<std::int32_t>(value)));
    case 8:
        return widen(inBase(value, 8) + "o");
    case 2:
        return widen(inBase(value, 2) + "b");
    default:
        return widen(inBase(value, 16) + "h");
    }
}

StatusTexts composeStatus(Address selectionStart, Size selectionLength, Size bufferSize,
                          const Byte* valueBytes, Size valueCount, std::int32_t baseNumber) {
    return {positionText(selectionStart), sizeText(selectionLength, bufferSize),
            valueText(valueBytes, std::min(valueCount, valueByteCount(selectionLength)), baseNumber)};
}

} // namespace tav
