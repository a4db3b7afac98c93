#pragma once
// The two searches as plain byte-wise walks over EditBuffer::read: the
// reference the fast searches are tested against, and the byte-by-byte
// loop the search benchmark measures them against.

#include "core/edit_buffer.h"
#include "input/search.h"

#include <algorithm>
#include <vector>

namespace tav::test {

// The pattern search as a plain byte-wise walk: every start position in
// turn, a partial match carried across chunks, and the data read again from
// the byte after a failed attempt that began two or more bytes before the
// current chunk.
inline Address plainFindPattern(const EditBuffer& buffer, Address start, const std::vector<Byte>& pattern) {
    const Size length = pattern.size();
    std::vector<Byte> chunk(PATTERN_CHUNK_SIZE);
    Address chunkAddress = start;
    Size previousCount = 0;
    Size matched = 0;
    for (;;) {
        chunkAddress += previousCount;
        const Size count = buffer.read(chunkAddress, PATTERN_CHUNK_SIZE, chunk.data());
        if (count == 0) {
            return NOT_FOUND;
        }
        bool readAgain = false;
        Size cursor = 0;
        while (cursor < count) {
            if (matched == length) {
                return chunkAddress + cursor - length;
            }
            if (chunk[cursor] == pattern[matched]) {
                ++cursor;
                ++matched;
            } else if (matched == 0) {
                ++cursor;
            } else if (cursor + 1 < matched) {
                chunkAddress = chunkAddress + cursor + 1 - matched;
                previousCount = 0;
                matched = 0;
                readAgain = true;
                break;
            } else {
                cursor = cursor + 1 - matched;
                matched = 0;
            }
        }
        if (readAgain) {
            continue;
        }
        if (matched == length) {
            return chunkAddress + count - length;
        }
        previousCount = count;
    }
}

// The difference search as a plain byte-wise comparison.
inline Address plainFindDifference(const EditBuffer& upper, const EditBuffer& lower, Address start) {
    std::vector<Byte> upperChunk(DIFFERENCE_CHUNK_SIZE);
    std::vector<Byte> lowerChunk(DIFFERENCE_CHUNK_SIZE);
    Address address = start;
    for (;;) {
        const Size upperCount = upper.read(address, DIFFERENCE_CHUNK_SIZE, upperChunk.data());
        const Size lowerCount = lower.read(address, DIFFERENCE_CHUNK_SIZE, lowerChunk.data());
        const Size common = std::min(upperCount, lowerCount);
        for (Size index = 0; index < common; ++index) {
            if (upperChunk[index] != lowerChunk[index]) {
                return address;
            }
            ++address;
        }
        if (upperCount != lowerCount) {
            return address;
        }
        if (common == 0) {
            return NOT_FOUND;
        }
    }
}

// Find previous as a plain backward walk: the whole range from the base to
// just past before read at once, then every start from before - 1 down to
// the base tried in turn.
inline Address plainFindPatternBefore(const EditBuffer& buffer, Address before,
                                      const std::vector<Byte>& pattern) {
    const Address lowest = buffer.baseAddress;
    if (pattern.empty() || before <= lowest) {
        return NOT_FOUND;
    }
    std::vector<Byte> data(before - lowest + pattern.size());
    data.resize(buffer.read(lowest, data.size(), data.data()));
    for (Address at = before; at > lowest; --at) {
        const Size offset = at - 1 - lowest;
        if (offset + pattern.size() <= data.size() &&
            std::equal(pattern.begin(), pattern.end(), data.begin() + static_cast<std::ptrdiff_t>(offset))) {
            return at - 1;
        }
    }
    return NOT_FOUND;
}

// The backward difference search as a plain walk over both buffers read at once.
inline Address plainFindDifferenceBefore(const EditBuffer& upper, const EditBuffer& lower, Address before) {
    const Address lowest = std::min(upper.baseAddress, lower.baseAddress);
    if (before <= lowest) {
        return NOT_FOUND;
    }
    std::vector<Byte> upperData(before - lowest);
    std::vector<Byte> lowerData(before - lowest);
    upperData.resize(upper.read(lowest, upperData.size(), upperData.data()));
    lowerData.resize(lower.read(lowest, lowerData.size(), lowerData.data()));
    for (Address at = before; at > lowest; --at) {
        const Size offset = at - 1 - lowest;
        const bool inUpper = offset < upperData.size();
        const bool inLower = offset < lowerData.size();
        if (inUpper != inLower || (inUpper && upperData[offset] != lowerData[offset])) {
            return at - 1;
        }
    }
    return NOT_FOUND;
}

} // namespace tav::test
