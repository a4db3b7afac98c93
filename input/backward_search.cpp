#include "input/backward_search.h"

#include "core/edit_buffer.h"
#include "input/input_parser.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <vector>

namespace tav {

namespace {

constexpr Address HIGHEST_ADDRESS = ~Address{0};

// The start of the chunk that ends at end: a whole chunk below it, or the
// lowest address when that is nearer.
[[nodiscard]] Address chunkStart(Address end, Address lowest) {
    return end - lowest > BACKWARD_CHUNK_SIZE ? end - BACKWARD_CHUNK_SIZE : lowest;
}

} // namespace

Address findPatternBefore(const EditBuffer& buffer, Address before, const Byte* pattern, Size length,
                          WorkProgress* progress) {
    return findPatternBeforeDownTo(buffer, before, buffer.baseAddress, SearchPattern{pattern, length},
                                   progress);
}

Address findPatternBefore(const EditBuffer& buffer, Address before, const SearchPattern& pattern,
                          WorkProgress* progress) {
    return findPatternBeforeDownTo(buffer, before, buffer.baseAddress, pattern, progress);
}

Address findPatternBeforeDownTo(const EditBuffer& buffer, Address before, Address lowest, const Byte* pattern,
                                Size length, WorkProgress* progress) {
    return findPatternBeforeDownTo(buffer, before, lowest, SearchPattern{pattern, length}, progress);
}

namespace {

// The offset of the last start in data[0, count) at which a masked pattern
// lies wholly in it, tested from the end down; count when there is none.
Size lastMaskedMatch(const Byte* data, Size count, const SearchPattern& pattern) {
    for (Size start = count >= pattern.length ? count - pattern.length + 1 : 0; start-- > 0;) {
        if (matchesAt(data + start, pattern)) {
            return start;
        }
    }
    return count;
}

} // namespace

Address findPatternBeforeDownTo(const EditBuffer& buffer, Address before, Address lowest,
                                const SearchPattern& searched, WorkProgress* progress) {
    const Byte* const pattern = searched.bytes;
    const Size length = searched.length;
    if (length == 0 || before <= lowest) {
        return NOT_FOUND;
    }
    // Each chunk holds the starts [start, end) and the length - 1 bytes
    // after them that an occurrence starting at end - 1 reaches into.
    std::vector<Byte> chunk(static_cast<std::size_t>(BACKWARD_CHUNK_SIZE + length));
    const std::boyer_moore_horspool_searcher searcher(std::make_reverse_iterator(pattern + length),
                                                      std::make_reverse_iterator(pattern));
    Address end = before;
    while (end > lowest) {
        const Address start = chunkStart(end, lowest);
        const Size reach = std::min<Size>(end - start + (length - 1), HIGHEST_ADDRESS - start);
        const Size count = std::min(buffer.read(start, reach, chunk.data()), reach);
        if (searched.masked()) {
            const Size offset = lastMaskedMatch(chunk.data(), count, searched);
            if (offset < count) {
                return start + offset;
            }
            if (!advanceProgress(progress, end - start)) {
                return NOT_FOUND;
            }
            end = start;
            continue;
        }
        // The occurrence nearest to end is the first one seen walking the
        // chunk from its end.
        const auto reversedEnd = std::make_reverse_iterator(chunk.data());
        const auto reversedBegin = std::make_reverse_iterator(chunk.data() + count);
        const auto found = std::search(reversedBegin, reversedEnd, searcher);
        if (found != reversedEnd) {
            // found points at the occurrence's last byte, seen from the end.
            const auto lastByte = static_cast<Size>(std::distance(found, reversedEnd)) - 1;
            return start + (lastByte + 1 - length);
        }
        if (!advanceProgress(progress, end - start)) {
            return NOT_FOUND;
        }
        end = start;
    }
    return NOT_FOUND;
}

Address findDifferenceBefore(const EditBuffer& upper, const EditBuffer& lower, Address before,
                             WorkProgress* progress) {
    return findDifferenceBeforeDownTo(upper, lower, before, std::min(upper.baseAddress, lower.baseAddress),
                                      progress);
}

Address findDifferenceBeforeDownTo(const EditBuffer& upper, const EditBuffer& lower, Address before,
                                   Address lowest, WorkProgress* progress) {
    std::array<Byte, BACKWARD_CHUNK_SIZE> upperChunk;
    std::array<Byte, BACKWARD_CHUNK_SIZE> lowerChunk;
    Address end = before;
    while (end > lowest) {
        const Address start = chunkStart(end, lowest);
        const Size length = end - start;
        const Size upperCount = std::min(upper.read(start, length, upperChunk.data()), length);
        const Size lowerCount = std::min(lower.read(start, length, lowerChunk.data()), length);
        // Past the shorter read only one buffer has data: every such byte
        // differs, the highest one first.
        const Size common = std::min(upperCount, lowerCount);
        const Size longer = std::max(upperCount, lowerCount);
        if (longer > common) {
            return start + longer - 1;
        }
        for (Size index = common; index > 0; --index) {
            if (upperChunk[index - 1] != lowerChunk[index - 1]) {
                return start + index - 1;
            }
        }
        if (!advanceProgress(progress, length)) {
            return NOT_FOUND;
        }
        end = start;
    }
    return NOT_FOUND;
}

} // namespace tav
