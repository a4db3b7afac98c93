#pragma once
// The widths used throughout: every address, size, length, count and offset
// of a buffer is an unsigned 64-bit value, so that Linux processes mapped
// above 4 GiB and files past 4 GiB are read and patched at the right place.
// Arithmetic on them wraps at 2^64.

#include <cstdint>

namespace tav {

using Address = std::uint64_t;
using Size = std::uint64_t;
using Byte = std::uint8_t;

// What a search returns when it runs out of data: all ones.
inline constexpr Address NOT_FOUND = ~Address{0};

// A process buffer covers this many bytes from its base.
inline constexpr Size PROCESS_SPAN = 0x2000000;
// Past the executable's header page, where its code or read-only data is mapped.
inline constexpr Address PROCESS_CODE_OFFSET = 0x1000;

} // namespace tav
