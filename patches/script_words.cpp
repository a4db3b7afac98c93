#include "patches/script_words.h"

#include "input/input_parser.h"
#include "settings/utf_text.h"

namespace tav {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string_view firstWord(std::string_view text, std::string_view& rest) {
    const auto end = text.find_first_of(" \t");
    if (end == std::string_view::npos) {
        rest = {};
        return text;
    }
    rest = trimmed(text.substr(end));
    return text.substr(0, end);
}

std::optional<std::uint64_t> numberToken(std::string_view token) {
    if (token.empty() || token.find_first_of(" \t") != std::string_view::npos) {
        return std::nullopt;
    }
    const InputPattern pattern = parseInput(utf8ToUtf16(token, patternCapacity));
    if (pattern.empty()) {
        return std::nullopt;
    }
    return pattern.leadingValue(8);
}

} // namespace tav
