#pragma once
// A child process with a known memory layout, for live process-memory
// tests: four consecutive pages at base,
//   page 0  read-write,  bytes countingBytes(page, 0x00)
//   page 1  read-only,   bytes countingBytes(page, 0x40)
//   page 2  no access,   bytes countingBytes(page, 0x80)
//   page 3  not mapped.

#include "tests/support/child_process.h"

#include <cstdint>
#include <memory>

namespace tav::test {

struct LayoutChild {
    std::unique_ptr<ChildProcess> process;
    std::uint64_t base = 0;
    std::uint64_t page = 0;

    [[nodiscard]] std::uint64_t readWrite() const { return base; }
    [[nodiscard]] std::uint64_t readOnly() const { return base + page; }
    [[nodiscard]] std::uint64_t noAccess() const { return base + 2 * page; }
    [[nodiscard]] std::uint64_t unmapped() const { return base + 3 * page; }
};

// Starts the child; process->started() says whether it came up.
[[nodiscard]] LayoutChild startLayoutChild();

} // namespace tav::test
