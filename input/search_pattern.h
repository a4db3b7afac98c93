#pragma once
// What the searches look for: a run of bytes, some of whose bits may match
// any value (the wildcards of X"48 ?? 8?" and the case bit of I"text"'s
// letters). A byte of the data matches a byte of the pattern when they agree
// in every bit that is not wild.

#include "source/types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tav {

struct InputPattern;

struct SearchPattern {
    const Byte* bytes = nullptr;
    Size length = 0;
    // Per byte, the bits that match any value, with those bits of bytes 0;
    // null when every bit is fixed, which the searches take as the plain
    // (and fastest) case.
    const Byte* wildBits = nullptr;

    [[nodiscard]] bool masked() const { return wildBits != nullptr; }
};

// The pattern's bytes and, only when some bit is wild, its wild bits. The
// pattern must outlive what this gives.
[[nodiscard]] SearchPattern searchPatternOf(const InputPattern& pattern);

// Whether data[0, length) matches pattern.
[[nodiscard]] inline bool matchesAt(const Byte* data, const SearchPattern& pattern) {
    if (pattern.wildBits == nullptr) {
        return std::memcmp(data, pattern.bytes, pattern.length) == 0;
    }
    std::size_t index = 0;
    for (; index + 8 <= pattern.length; index += 8) {
        std::uint64_t value;
        std::uint64_t wild;
        std::uint64_t wanted;
        std::memcpy(&value, data + index, 8);
        std::memcpy(&wild, pattern.wildBits + index, 8);
        std::memcpy(&wanted, pattern.bytes + index, 8);
        if ((value & ~wild) != wanted) {
            return false;
        }
    }
    for (; index < pattern.length; ++index) {
        if ((data[index] & static_cast<Byte>(~pattern.wildBits[index])) != pattern.bytes[index]) {
            return false;
        }
    }
    return true;
}

} // namespace tav
