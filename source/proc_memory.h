#pragma once
// A small reader of another process's memory for the heap walk:
// process_vm_readv, and pread on /proc/PID/mem where that is refused.

#include "source/types.h"

#include <cstdint>

namespace tav {

// Reads up to length bytes at address of process processId into destination
// and returns the count of leading bytes read (0 when the process is gone,
// access is refused or the address is not mapped).
[[nodiscard]] Size readProcessMemory(std::int64_t processId, Address address, Size length, Byte* destination);

} // namespace tav
