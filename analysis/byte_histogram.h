#pragma once
// How often each byte value occurs in a run of bytes, and the run's entropy
// in bits per byte: 0 for one value repeated, 8 for every value equally
// often (random or encrypted data).

#include "source/types.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tav {

class ByteHistogram {
public:
    void add(const Byte* bytes, std::size_t count);
    void clear() { counts_.fill(0); }

    [[nodiscard]] std::uint64_t count(Byte value) const { return counts_[value]; }
    [[nodiscard]] std::uint64_t total() const;
    // Shannon's entropy of the counts in bits per byte; 0 for no bytes.
    [[nodiscard]] double entropy() const;
    [[nodiscard]] const std::array<std::uint64_t, 256>& counts() const { return counts_; }

private:
    std::array<std::uint64_t, 256> counts_{};
};

// The entropy of one run of bytes, in bits per byte.
[[nodiscard]] double entropyOf(const Byte* bytes, std::size_t count);

} // namespace tav
