#pragma once
// Reading and writing at an offset of an open descriptor, the way every
// source and the saver do it: in pieces the kernel takes whole, retrying a
// call a signal interrupted.

#include "source/types.h"

#include <sys/types.h>

#include <limits>

namespace tav {

// Linux moves at most about 2 GiB per call; asking for less keeps every
// request well inside what ssize_t and the kernel accept.
inline constexpr Size LARGEST_TRANSFER = Size{1} << 30;
// pread and pwrite refuse offsets that do not fit off_t; user-space
// addresses always do.
inline constexpr Size LARGEST_OFFSET = static_cast<Size>(std::numeric_limits<off_t>::max());

// Reads up to length bytes at offset into destination and returns how many
// leading bytes it got. It stops at the end of the data, at the first error
// and at LARGEST_OFFSET; destination past the count is not written. When
// errorNumber is given it receives the error that stopped the read, or 0 at
// the end of the data, so that a caller copying a whole file can tell a
// failed read from a file that ended.
[[nodiscard]] Size readAt(int descriptor, Address offset, Size length, Byte* destination,
                          int* errorNumber = nullptr);

// Writes all length bytes at offset; the caller has checked that
// offset + length stays within LARGEST_OFFSET. Returns 0 when every byte is
// written, else the error number: the system's, or stalledError when a call
// wrote nothing at all. When writtenCount is given it receives how many
// leading bytes were written, so that a failure can say where it began.
[[nodiscard]] int writeAt(int descriptor, Address offset, Size length, const Byte* bytes, int stalledError,
                          Size* writtenCount = nullptr);

} // namespace tav
