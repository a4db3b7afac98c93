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

} // namespace tav::test
