#pragma once
// A child process with what the process lists should find in it: three
// threads, one glibc malloc block of LISTED_BLOCK_SIZE bytes filled with 0xA5,
// and a file of LISTED_MAPPING_SIZE bytes mapped read-only. Its reports are
// the block's address, then the mapping's.

#include "tests/support/child_process.h"

#include <cstddef>
#include <memory>
#include <string>

namespace tav::test {

inline constexpr std::size_t LISTED_BLOCK_SIZE = 1000;
inline constexpr std::size_t LISTED_MAPPING_SIZE = 3 * 4096;

// mappedPath must name a file of at least LISTED_MAPPING_SIZE bytes.
[[nodiscard]] std::unique_ptr<ChildProcess> startListedChild(const std::string& mappedPath);

} // namespace tav::test
