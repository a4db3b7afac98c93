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

// What a search returns when it runs out of data: all ones. That address
// holds no byte, so the data of a buffer ends at 2^64 - 1 at the latest.
inline constexpr Address NOT_FOUND = ~Address{0};

// Whether length bytes from address stay below NOT_FOUND, where every byte
// can be read, searched and found. A patch, a placement or a selection
// that does not is refused rather than wrapped round to address 0.
[[nodiscard]] constexpr bool fitsInAddressSpace(Address address, Size length) {
    return address < NOT_FOUND && length <= NOT_FOUND - address;
}

// A process buffer covers this many bytes from its base.
inline constexpr Size PROCESS_SPAN = 0x2000000;
// Past the executable's header page, where its code or read-only data is mapped.
inline constexpr Address PROCESS_CODE_OFFSET = 0x1000;

} // namespace tav
