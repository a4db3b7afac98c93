#include "input/clipboard_text.h"

#include "input/input_parser.h"

#include <new>
#include <stdexcept>

namespace tav {

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

[[nodiscard]] bool isWhiteSpace(char16_t character) {
    return character == u' ' || character == u'\t' || character == u'\r' || character == u'\n';
}

// The bytes of a text of hex pairs, or none when the text is anything else
// (an odd digit, a pair split by a space, any other character, no pair).
[[nodiscard]] std::optional<std::vector<Byte>> hexPairs(std::u16string_view text) {
    std::vector<Byte> bytes;
    bytes.reserve(text.size() / 2);
    std::size_t index = 0;
    while (index < text.size()) {
        if (isWhiteSpace(text[index])) {
            ++index;
            continue;
        }
        if (index + 1 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexDigit(text[index]);
        const int low = hexDigit(text[index + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<Byte>(high << 4 | low));
        index += 2;
    }
    if (bytes.empty()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::string hexPairsText(const std::vector<Byte>& bytes) {
    std::string text;
    if (bytes.empty()) {
        return text;
    }
    text.reserve(bytes.size() * 3 - 1);
    for (const Byte byte : bytes) {
        if (!text.empty()) {
            text.push_back(' ');
        }
        text.push_back(HEX_DIGITS[byte >> 4]);
        text.push_back(HEX_DIGITS[byte & 0x0F]);
    }
    return text;
}

std::optional<std::vector<Byte>> bytesOfClipboardText(std::u16string_view text) {
    std::string refusal;
    return bytesOfClipboardText(text, refusal);
}

std::optional<std::vector<Byte>> bytesOfClipboardText(std::u16string_view text, std::string& refusal) {
    try {
        if (auto bytes = hexPairs(text)) {
            return bytes;
        }
        // The line break a copied line ends with is no byte the user meant.
        std::size_t first = 0;
        std::size_t end = text.size();
        while (first < end && isWhiteSpace(text[first])) {
            ++first;
        }
        while (end > first && isWhiteSpace(text[end - 1])) {
            --end;
        }
        const std::u16string_view trimmed = text.substr(first, end - first);
        // Each character of the text gives at most four bytes (a negative
        // number: "-1" gives FF FF FF FF), so this room always suffices.
        std::vector<Byte> bytes(trimmed.size() * 4 + 8);
        ParsedBytes parsed = parseInput(trimmed, bytes.data(), nullptr, bytes.size());
        if (!parsed.refusal.empty() || parsed.masked) {
            refusal = parsed.masked ? MASKED_PATTERN_REFUSAL : std::move(parsed.refusal);
            return std::nullopt;
        }
        bytes.resize(parsed.count);
        if (bytes.empty()) {
            return std::nullopt;
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

} // namespace tav
