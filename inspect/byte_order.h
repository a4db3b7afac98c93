#pragma once
// Whole numbers of one to eight bytes read from and written to memory in
// either byte order, whatever the order of the machine running the program.

#include "source/types.h"

#include <cstddef>
#include <cstdint>

namespace tav {

// The width bytes at bytes as an unsigned number.
[[nodiscard]] constexpr std::uint64_t loadBits(const Byte* bytes, std::size_t width, bool bigEndian) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t index = bigEndian ? i : width - 1 - i;
        bits = (bits << 8) | bytes[index];
    }
    return bits;
}

// The low width bytes of bits into bytes.
constexpr void storeBits(std::uint64_t bits, Byte* bytes, std::size_t width, bool bigEndian) {
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t index = bigEndian ? width - 1 - i : i;
        bytes[index] = static_cast<Byte>(bits & 0xFF);
        bits >>= 8;
    }
}

// bits of a width-byte two's complement number, widened with its sign.
[[nodiscard]] constexpr std::int64_t signExtended(std::uint64_t bits, std::size_t width) {
    if (width >= 8) {
        return static_cast<std::int64_t>(bits);
    }
    const std::uint64_t signBit = std::uint64_t{1} << (8 * width - 1);
    return static_cast<std::int64_t>((bits ^ signBit) - signBit);
}

} // namespace tav
