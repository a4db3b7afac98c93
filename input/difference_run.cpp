/*
 * Finds where a run of differing bytes ends, going up from an address, or starts, going down. Both
 * searches load the same range of the two buffers into a Chunk, 64 KiB at most, and test it byte
 * by byte until one does not differ. Progress is advanced after each chunk that differs
 * throughout, so a cancel takes effect between chunks.
 */
#include "input/difference_run.h"

#include "core/buffer_snapshot.h"
#include "core/edit_buffer.h"

#include <algorithm>
#include <array>
#include <memory>

namespace tav {

namespace {

constexpr Size RUN_CHUNK = Size{64} << 10;

// The bytes of one buffer in [address, address + length): those from
// first to end (relative to address) are data, the others are not.
struct SideBytes {
    std::array<Byte, RUN_CHUNK> bytes{};
    Size first = 0;
    Size end = 0;

    // length must not exceed RUN_CHUNK, the size of bytes. Bytes outside first to end keep what an
    // earlier read left there, so has() must be asked before one is used.
    void read(const BufferSnapshot& buffer, Address address, Size length) {
        first = 0;
        end = 0;
        if (address < buffer.baseAddress()) {
            const Size skip = buffer.baseAddress() - address;
            if (skip >= length) {
                first = length;
                end = length;
                return;
            }
            // With the base at 0x1000, address 0xFF0 and length 0x40, skip is 0x10: the data lands
            // from bytes[0x10] on, so an index still means address + index.
            first = skip;
        }
        end = first + buffer.buffer().read(address + first, length - first, bytes.data() + first);
    }
    [[nodiscard]] bool has(Size index) const { return index >= first && index < end; }
};

struct Chunk {
    SideBytes upper;
    SideBytes lower;

    [[nodiscard]] bool differs(Size index) const {
        const bool inUpper = upper.has(index);
        const bool inLower = lower.has(index);
        if (inUpper != inLower) {
            return true;
        }
        // Where neither has data this is false, which ends the run.
        return inUpper && upper.bytes[index] != lower.bytes[index];
    }
};

} // namespace

Address differingRunEnd(const BufferSnapshot& upper, const BufferSnapshot& lower, Address from,
                        WorkProgress* progress) {
    // Two chunks of 64 KiB: kept off the stack of the search thread.
    const auto chunk = std::make_unique<Chunk>();
    constexpr Address HIGHEST = ~Address{0};
    Address address = from;
    while (true) {
        // Cutting at HIGHEST keeps address + length from wrapping round to 0; the byte at ~0
        // itself is never compared.
        const Size length = std::min<Size>(RUN_CHUNK, HIGHEST - address);
        if (length == 0) {
            return HIGHEST;
        }
        chunk->upper.read(upper, address, length);
        chunk->lower.read(lower, address, length);
        for (Size index = 0; index < length; ++index) {
            if (!chunk->differs(index)) {
                return address + index;
            }
        }
        address += length;
        if (!advanceProgress(progress, length)) {
            return from;
        }
    }
}

Address differingRunStart(const BufferSnapshot& upper, const BufferSnapshot& lower, Address at,
                          WorkProgress* progress) {
    const auto chunk = std::make_unique<Chunk>();
    // Below both bases neither buffer has data, so no run reaches further down.
    const Address lowest = std::min(upper.baseAddress(), lower.baseAddress());
    // Where they agree at at, no run holds it.
    chunk->upper.read(upper, at, 1);
    chunk->lower.read(lower, at, 1);
    if (!chunk->differs(0)) {
        return at;
    }
    Address end = at;
    while (end > lowest) {
        // The distance is compared, not end - RUN_CHUNK with lowest, as that subtraction could
        // wrap for a small end.
        const Address start = end - lowest > RUN_CHUNK ? end - RUN_CHUNK : lowest;
        const Size length = end - start;
        chunk->upper.read(upper, start, length);
        chunk->lower.read(lower, start, length);
        // index stays one above the byte tested, so the unsigned count can stop at 0. If the bytes
        // agree at offset 4, index is 5 and start + 5 is the run's first address; at index ==
        // length that is end, already known to differ.
        for (Size index = length; index > 0; --index) {
            if (!chunk->differs(index - 1)) {
                return start + index;
            }
        }
        end = start;
        if (!advanceProgress(progress, length)) {
            return at;
        }
    }
    return lowest;
}

} // namespace tav
