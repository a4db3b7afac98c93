#pragma once
// Blanks around a text typed or read from a file: spaces, tabs and the
// carriage return a file written on another system ends its lines with.

#include <string_view>

namespace tav {

[[nodiscard]] constexpr std::string_view trimBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

} // namespace tav
