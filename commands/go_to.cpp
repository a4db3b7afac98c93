/*
 * Reads the typed text in a fixed order: the word end first, then a signed step from the selection
 * start, then a plain address. Blanks around the text and after the sign are dropped.
 */
#include "commands/go_to.h"

#include "patches/script_words.h"

#include <limits>

namespace tav {

namespace {

[[nodiscard]] std::string_view withoutBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

[[nodiscard]] bool isEnd(std::string_view text) {
    if (text.size() != 3) {
        return false;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // Setting bit 0x20 turns a capital ASCII letter into its small one, so END and End match
        // too.
        if ((text[i] | 0x20) != "end"[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Address> goToTarget(std::string_view text, Address selectionStart, Address base, Size size) {
    const std::string_view typed = withoutBlanks(text);
    if (isEnd(typed)) {
        // One is taken off before adding, so data that reaches the last address does not wrap:
        // base 0x1000 and size 0x10 give 0x100F.
        return size == 0 ? base : base + (size - 1);
    }
    if (typed.empty()) {
        return std::nullopt;
    }
    const char sign = typed.front();
    if (sign != '+' && sign != '-') {
        return wholeNumber(typed);
    }
    const std::optional<std::uint64_t> step = wholeNumber(withoutBlanks(typed.substr(1)));
    if (!step) {
        return std::nullopt;
    }
    if (sign == '+') {
        // Compared by subtraction, since the sum itself could wrap and look like a valid low
        // address.
        if (*step > std::numeric_limits<Address>::max() - selectionStart) {
            return std::nullopt;
        }
        return selectionStart + *step;
    }
    if (*step > selectionStart) {
        return std::nullopt;
    }
    return selectionStart - *step;
}

} // namespace tav
