#pragma once
// What the system fixes for every folder: the longest path it accepts and
// the size of a memory page.

#include "source/types.h"

#include <climits>
#include <cstddef>

namespace tav {

// The longest path Linux accepts: PATH_MAX without its terminator. A buffer
// that receives a path from the kernel (readlink, realpath) holds one more.
inline constexpr std::size_t LONGEST_PATH = PATH_MAX - 1;

// The size of a memory page here (sysconf), 4096 when the system does not
// say; a process's mappings and the kernel's copies go by it.
[[nodiscard]] Size pageSize();

} // namespace tav
