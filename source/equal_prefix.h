#pragma once
// How many leading bytes of two stretches agree, looked at eight at a time:
// the inner loop of every walk that compares two buffers side by side.

#include "source/types.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace tav {

[[nodiscard]] inline Size equalPrefix(const Byte* first, const Byte* second, Size count) {
    Size at = 0;
    while (at + 8 <= count) {
        std::uint64_t wordFirst = 0;
        std::uint64_t wordSecond = 0;
        std::memcpy(&wordFirst, first + at, 8);
        std::memcpy(&wordSecond, second + at, 8);
        if (wordFirst != wordSecond) {
            // The first differing byte holds the lowest differing bit of
            // the words on a little-endian machine, the highest on a big one.
            const std::uint64_t differing = wordFirst ^ wordSecond;
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differing)
                                                                       : std::countl_zero(differing);
            return at + static_cast<Size>(bit / 8);
        }
        at += 8;
    }
    while (at < count && first[at] == second[at]) {
        ++at;
    }
    return at;
}

} // namespace tav
