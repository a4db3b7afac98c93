// Feeds arbitrary UTF-16 text to the input parser: the parse must end, stay
// within the capacity it is given, and leave every byte past that alone.

#include "input/input_parser.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(char16_t));

    const tav::InputPattern pattern = tav::parseInput(text);
    if (pattern.count > 3 * text.size() || pattern.bytes.size() < pattern.count ||
        pattern.bytes.size() < tav::InputPattern::LEADING_BYTES) {
        std::abort();
    }
    if (!std::all_of(pattern.bytes.begin() + static_cast<std::ptrdiff_t>(pattern.count), pattern.bytes.end(),
                     [](tav::Byte value) { return value == 0; })) {
        std::abort();
    }

    // A smaller capacity, chosen by the input's length, with guard bytes after it.
    constexpr std::size_t guard = 16;
    std::array<tav::Byte, tav::patternCapacity + guard> output;
    output.fill(0xEE);
    const tav::Size capacity = size % (tav::patternCapacity + 1);
    const tav::Size count = tav::parseInput(text, output.data(), capacity);
    if (count > capacity) {
        std::abort();
    }
    if (!std::all_of(output.begin() + static_cast<std::ptrdiff_t>(capacity), output.end(),
                     [](tav::Byte value) { return value == 0xEE; })) {
        std::abort();
    }
    // Where the whole pattern fits, both entry points agree. A refused text
    // (a malformed X"..." late in it) gives no pattern, while a parse cut at
    // a capacity may end before it meets the fault.
    if (!pattern.refusal.empty() && pattern.count != 0) {
        std::abort();
    }
    if (pattern.refusal.empty() && pattern.count < capacity &&
        (count != pattern.count ||
         !std::equal(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(count),
                     pattern.bytes.begin()))) {
        std::abort();
    }
    return 0;
}
