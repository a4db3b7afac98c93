#include "input/mapped_search.h"

#include "core/buffer_snapshot.h"
#include "core/edit_buffer.h"
#include "input/backward_search.h"
#include "input/search.h"

#include <algorithm>
#include <vector>

namespace tav {

namespace {

// The stretches of buffer that end after address: its searched mappings, or
// its one range when it has none.
std::vector<SearchStretch> stretchesFrom(const BufferSnapshot& buffer, Address address) {
    if (const MemoryMap* map = buffer.memoryMap()) {
        return map->searchStretchesFrom(address);
    }
    const Address end = buffer.baseAddress() + buffer.size();
    if (buffer.size() == 0 || end <= address || end < buffer.baseAddress()) {
        return {};
    }
    return {SearchStretch{buffer.baseAddress(), buffer.size()}};
}

// Whether the difference search compares a stretch where upper has data
// or not (upperHasData) and lower too: where either has data, unless the
// other is a file placed by its segments and has none there. Such a file
// stands for one module of a process; between its segments (the rest of
// the pages the loader maps, the other modules) lies nothing to compare.
bool compared(const BufferSnapshot& upper, bool upperHasData, const BufferSnapshot& lower,
              bool lowerHasData) {
    return (upperHasData || lowerHasData) && (upperHasData || !upper.placedBySegments()) &&
           (lowerHasData || !lower.placedBySegments());
}

// Where the data of buffer changes next after address: the end of the
// stretch holding address, else the start of the next one (NOT_FOUND when
// none follows). inData tells whether a stretch holds address.
Address nextEdge(const BufferSnapshot& buffer, Address address, bool& inData) {
    const std::vector<SearchStretch> stretches = stretchesFrom(buffer, address);
    if (stretches.empty()) {
        inData = false;
        return NOT_FOUND;
    }
    inData = stretches.front().address <= address;
    return inData ? stretches.front().end() : stretches.front().address;
}

// Where the data of buffer changes next below before: the start of the
// stretch holding before - 1, else the end of the nearest one below (0 when
// none lies below). inData tells whether a stretch holds before - 1; any
// tells whether a stretch lies below before at all.
Address previousEdge(const BufferSnapshot& buffer, Address before, bool& inData, bool& any) {
    inData = false;
    any = false;
    Address edge = 0;
    for (const SearchStretch& stretch : stretchesFrom(buffer, 0)) {
        if (stretch.address >= before) {
            break;
        }
        any = true;
        inData = stretch.end() >= before;
        edge = inData ? stretch.address : stretch.end();
    }
    return edge;
}

} // namespace

Address findPatternInMappings(const BufferSnapshot& buffer, Address start, const Byte* pattern, Size length,
                              WorkProgress* progress) {
    return findPatternInMappings(buffer, start, SearchPattern{pattern, length}, progress);
}

Address findPatternInMappings(const BufferSnapshot& buffer, Address start, const SearchPattern& pattern,
                              WorkProgress* progress) {
    for (const SearchStretch& stretch : stretchesFrom(buffer, start)) {
        const Address found = findPatternUpTo(buffer.buffer(), std::max(start, stretch.address),
                                              stretch.end(), pattern, progress);
        if (found != NOT_FOUND || (progress != nullptr && progress->cancelled())) {
            return found;
        }
    }
    return NOT_FOUND;
}

Address findDifferenceInMappings(const BufferSnapshot& upper, const BufferSnapshot& lower, Address start,
                                 WorkProgress* progress) {
    // From edge to edge of either buffer's stretches: in between, each one
    // has data throughout or nowhere.
    Address address = start;
    while (address != NOT_FOUND) {
        bool upperHasData = false;
        bool lowerHasData = false;
        const Address edge =
            std::min(nextEdge(upper, address, upperHasData), nextEdge(lower, address, lowerHasData));
        if (compared(upper, upperHasData, lower, lowerHasData)) {
            const Address found = findDifferenceUpTo(upper.buffer(), lower.buffer(), address, edge, progress);
            if (found != NOT_FOUND || (progress != nullptr && progress->cancelled())) {
                return found;
            }
        }
        address = edge;
    }
    return NOT_FOUND;
}

Address findPatternBeforeInMappings(const BufferSnapshot& buffer, Address before, const Byte* pattern,
                                    Size length, WorkProgress* progress) {
    return findPatternBeforeInMappings(buffer, before, SearchPattern{pattern, length}, progress);
}

Address findPatternBeforeInMappings(const BufferSnapshot& buffer, Address before,
                                    const SearchPattern& pattern, WorkProgress* progress) {
    const std::vector<SearchStretch> stretches = stretchesFrom(buffer, 0);
    for (auto stretch = stretches.rbegin(); stretch != stretches.rend(); ++stretch) {
        if (stretch->address >= before) {
            continue;
        }
        const Address found = findPatternBeforeDownTo(buffer.buffer(), std::min(before, stretch->end()),
                                                      stretch->address, pattern, progress);
        if (found != NOT_FOUND || (progress != nullptr && progress->cancelled())) {
            return found;
        }
    }
    return NOT_FOUND;
}

Address findDifferenceBeforeInMappings(const BufferSnapshot& upper, const BufferSnapshot& lower,
                                       Address before, WorkProgress* progress) {
    Address address = before;
    for (;;) {
        bool upperHasData = false;
        bool lowerHasData = false;
        bool upperBelow = false;
        bool lowerBelow = false;
        const Address edge = std::max(previousEdge(upper, address, upperHasData, upperBelow),
                                      previousEdge(lower, address, lowerHasData, lowerBelow));
        if (!upperBelow && !lowerBelow) {
            return NOT_FOUND;
        }
        if (compared(upper, upperHasData, lower, lowerHasData)) {
            const Address found =
                findDifferenceBeforeDownTo(upper.buffer(), lower.buffer(), address, edge, progress);
            if (found != NOT_FOUND || (progress != nullptr && progress->cancelled())) {
                return found;
            }
        }
        address = edge;
    }
}

Address findPatternInMappings(const EditBuffer& buffer, Address start, const Byte* pattern, Size length,
                              WorkProgress* progress) {
    return findPatternInMappings(BufferSnapshot(buffer), start, pattern, length, progress);
}

Address findPatternInMappings(const EditBuffer& buffer, Address start, const SearchPattern& pattern,
                              WorkProgress* progress) {
    return findPatternInMappings(BufferSnapshot(buffer), start, pattern, progress);
}

Address findDifferenceInMappings(const EditBuffer& upper, const EditBuffer& lower, Address start,
                                 WorkProgress* progress) {
    return findDifferenceInMappings(BufferSnapshot(upper), BufferSnapshot(lower), start, progress);
}

Address findPatternBeforeInMappings(const EditBuffer& buffer, Address before, const Byte* pattern,
                                    Size length, WorkProgress* progress) {
    return findPatternBeforeInMappings(BufferSnapshot(buffer), before, pattern, length, progress);
}

Address findPatternBeforeInMappings(const EditBuffer& buffer, Address before, const SearchPattern& pattern,
                                    WorkProgress* progress) {
    return findPatternBeforeInMappings(BufferSnapshot(buffer), before, pattern, progress);
}

Address findDifferenceBeforeInMappings(const EditBuffer& upper, const EditBuffer& lower, Address before,
                                       WorkProgress* progress) {
    return findDifferenceBeforeInMappings(BufferSnapshot(upper), BufferSnapshot(lower), before, progress);
}

Size searchedBytesBefore(const EditBuffer& buffer, Address before) {
    Size total = 0;
    for (const SearchStretch& stretch : stretchesFrom(BufferSnapshot(buffer), 0)) {
        if (stretch.address < before) {
            total += std::min(before, stretch.end()) - stretch.address;
        }
    }
    return total;
}

Size searchedBytesFrom(const EditBuffer& buffer, Address start) {
    Size total = 0;
    for (const SearchStretch& stretch : stretchesFrom(BufferSnapshot(buffer), start)) {
        total += stretch.end() - std::max(start, stretch.address);
    }
    return total;
}

} // namespace tav
