/*
 * Cuts a script line into words and reads its numbers without copying the text. The views returned
 * point into the caller's string, which must outlive them.
 */
#include "patches/script_words.h"

#include <limits>

namespace tav {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Expects text already trimmed, since a leading blank would make the first word empty. "select
// 0x10 4" gives "select" and leaves "0x10 4", ready for the next call.
std::string_view firstWord(std::string_view text, std::string_view& rest) {
    const auto end = text.find_first_of(" \t");
    if (end == std::string_view::npos) {
        rest = {};
        return text;
    }
    rest = trimmed(text.substr(end));
    return text.substr(0, end);
}

std::optional<std::uint64_t> wholeNumber(std::string_view token) {
    unsigned base = 10;
    // A bare "0x" is too short to count as hex, so it is read as decimal and refused at the x. A
    // leading zero alone changes nothing: "010" is ten.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        base = 16;
        token.remove_prefix(2);
    }
    if (token.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char character : token) {
        unsigned digit = 0;
        if (character >= '0' && character <= '9') {
            digit = static_cast<unsigned>(character - '0');
        } else if (base == 16 && character >= 'a' && character <= 'f') {
            digit = static_cast<unsigned>(character - 'a' + 10);
        } else if (base == 16 && character >= 'A' && character <= 'F') {
            digit = static_cast<unsigned>(character - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Tested before multiplying, as the product could wrap unnoticed. With 1844674407370955161
        // read so far, a decimal digit 5 still fits and gives 2^64 - 1, while 6 lowers the limit
        // by one and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
            return std::nullopt;
        }
        value = value * base + digit;
    }
    return value;
}

std::string notAWholeNumber(std::string_view name, std::string_view token) {
    return std::string(name) + " '" + std::string(token) +
           "' is not a whole number (decimal, or hex after 0x, below 2^64)";
}

} // namespace tav
