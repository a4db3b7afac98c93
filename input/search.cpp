#include "input/search.h"

#include "core/edit_buffer.h"
#include "input/block_search.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tav {

Address findPattern(const EditBuffer& buffer, Address start, const Byte* pattern, Size length,
                    WorkProgress* progress) {
    if (length > patternCapacity) {
        return NOT_FOUND;
    }
    if (length == 0) {
        Byte probe = 0;
        return buffer.read(start, 1, &probe) == 0 ? NOT_FOUND : start;
    }
    // The window holds the last length - 1 bytes of the data read so far in
    // front of the new chunk, so an occurrence that straddles a chunk boundary
    // is seen whole without reading any data twice. The chunks are read at the
    // same addresses as a plain byte-wise walk would read them: each one where
    // the previous one's data ended. Each chunk lands at the same 64-byte
    // aligned place; the carried bytes sit just before it.
    constexpr Size carryRoom = patternCapacity;
    alignas(64) std::array<Byte, carryRoom + PATTERN_CHUNK_SIZE> window;
    Byte* const chunk = window.data() + carryRoom;
    Size carried = 0;
    Address chunkAddress = start;
    for (;;) {
        const Size count = std::min(buffer.read(chunkAddress, PATTERN_CHUNK_SIZE, chunk), PATTERN_CHUNK_SIZE);
        if (count == 0) {
            return NOT_FOUND;
        }
        const Byte* const scanned = chunk - carried;
        const Size filled = carried + count;
        const std::size_t offset = findInBlock(scanned, filled, pattern, length);
        if (offset < filled) {
            return chunkAddress - carried + offset;
        }
        if (!advanceProgress(progress, count)) {
            return NOT_FOUND;
        }
        chunkAddress += count;
        const Size keep = std::min(length - 1, filled);
        std::memmove(chunk - keep, scanned + (filled - keep), keep);
        carried = keep;
    }
}

Address findPattern(const EditBuffer& buffer, Address start, const InputPattern& pattern,
                    WorkProgress* progress) {
    return findPattern(buffer, start, pattern.bytes.data(), pattern.count, progress);
}

Address findDifference(const EditBuffer& upper, const EditBuffer& lower, Address start,
                       WorkProgress* progress) {
    alignas(64) std::array<Byte, DIFFERENCE_CHUNK_SIZE> upperChunk;
    alignas(64) std::array<Byte, DIFFERENCE_CHUNK_SIZE> lowerChunk;
    Address address = start;
    for (;;) {
        const Size upperCount =
            std::min(upper.read(address, DIFFERENCE_CHUNK_SIZE, upperChunk.data()), DIFFERENCE_CHUNK_SIZE);
        const Size lowerCount =
            std::min(lower.read(address, DIFFERENCE_CHUNK_SIZE, lowerChunk.data()), DIFFERENCE_CHUNK_SIZE);
        const Size common = std::min(upperCount, lowerCount);
        const Size same = commonPrefixLength(upperChunk.data(), lowerChunk.data(), common);
        address += same;
        if (same < common || upperCount != lowerCount) {
            return address;
        }
        if (common == 0 || !advanceProgress(progress, common)) {
            return NOT_FOUND;
        }
    }
}

} // namespace tav
