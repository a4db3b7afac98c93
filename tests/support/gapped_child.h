#pragma once
// A child process whose memory has mappings apart from each other, for tests
// of a buffer over a whole address space. From base, in pages:
//   0-1    read-write, zeros
//   2      not mapped
//   3      no access (PROT_NONE)
//   4      not mapped
//   5-6    read-only, zeros
//   7-39   not mapped
//   40-41  read-write, zeros but for marker() at lateMarker()
//   42-47  not mapped
// The marker's bytes are made from a number the child picks at run time and
// reports, and are written straight into the late mapping, so no other copy
// of them lies anywhere in the child.

#include "tests/support/child_process.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav::test {

struct GappedChild {
    std::unique_ptr<ChildProcess> process;
    std::uint64_t base = 0;
    std::uint64_t page = 0;
    std::uint64_t seed = 0;

    [[nodiscard]] std::uint64_t pageAt(int index) const {
        return base + static_cast<std::uint64_t>(index) * page;
    }
    [[nodiscard]] std::uint64_t lateMapping() const { return pageAt(40); }
    [[nodiscard]] std::uint64_t lateMarker() const { return lateMapping() + 0x321; }
    // The 16 bytes at lateMarker().
    [[nodiscard]] std::vector<std::uint8_t> marker() const;
};

// The marker's byte i for seed.
[[nodiscard]] std::uint8_t markerByte(std::uint64_t seed, unsigned index);
inline constexpr unsigned MARKER_LENGTH = 16;

// Starts the child; process->started() says whether it came up.
[[nodiscard]] GappedChild startGappedChild();

} // namespace tav::test
