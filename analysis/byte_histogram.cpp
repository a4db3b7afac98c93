#include "analysis/byte_histogram.h"

#include <algorithm>
#include <cmath>

namespace tav {

void ByteHistogram::add(const Byte* bytes, std::size_t count) {
    // Four tables, one for each byte of a 32-bit word, so that a run of one
    // value does not make every increment wait for the one before it; 32-bit
    // counts, emptied into the totals before they could overflow.
    constexpr std::size_t PIECE = std::size_t{1} << 30;
    std::array<std::array<std::uint32_t, 256>, 4> tables{};
    while (count > 0) {
        const std::size_t piece = std::min(count, PIECE);
        std::size_t i = 0;
        for (; i + 4 <= piece; i += 4) {
            ++tables[0][bytes[i]];
            ++tables[1][bytes[i + 1]];
            ++tables[2][bytes[i + 2]];
            ++tables[3][bytes[i + 3]];
        }
        for (; i < piece; ++i) {
            ++tables[0][bytes[i]];
        }
        for (std::size_t value = 0; value < 256; ++value) {
            counts_[value] +=
                std::uint64_t{tables[0][value]} + tables[1][value] + tables[2][value] + tables[3][value];
        }
        for (auto& table : tables) {
            table.fill(0);
        }
        bytes += piece;
        count -= piece;
    }
}

std::uint64_t ByteHistogram::total() const {
    std::uint64_t sum = 0;
    for (const std::uint64_t value : counts_) {
        sum += value;
    }
    return sum;
}

double ByteHistogram::entropy() const {
    const std::uint64_t all = total();
    if (all == 0) {
        return 0.0;
    }
    const double whole = static_cast<double>(all);
    double bits = 0.0;
    for (const std::uint64_t value : counts_) {
        if (value != 0) {
            const double p = static_cast<double>(value) / whole;
            bits -= p * std::log2(p);
        }
    }
    // A single value gives -0.0 through rounding; it is 0.
    return std::max(bits, 0.0);
}

double entropyOf(const Byte* bytes, std::size_t count) {
    ByteHistogram histogram;
    histogram.add(bytes, count);
    return histogram.entropy();
}

} // namespace tav
