#pragma once
// Test data as a statement: size zero bytes with the given pieces laid over
// them at their addresses, later pieces over earlier ones.

#include "source/types.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tav::test {

struct Piece {
    Address address;
    std::vector<Byte> bytes;
};

[[nodiscard]] inline std::vector<Byte> zerosWith(Size size, const std::vector<Piece>& pieces) {
    std::vector<Byte> data(size, 0x00);
    for (const Piece& piece : pieces) {
        std::copy(piece.bytes.begin(), piece.bytes.end(),
                  data.begin() + static_cast<std::ptrdiff_t>(piece.address));
    }
    return data;
}

} // namespace tav::test
