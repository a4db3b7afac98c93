#pragma once
// The mappings of a process's address space as a plain list: where each one
// starts and ends, what it is called and how it is protected. Everything
// between two mappings (and below the first, and above the last) is a gap
// that holds no data. The map answers the questions the searches, the pane's
// rows and its scroll bar ask: which mapping holds an address, where the gap
// around an address ends, and where an address lies on the line of mapped
// bytes (gaps counted as one row each).

#include "source/address_range.h"
#include "source/types.h"

#include <string>
#include <vector>

namespace tav {

struct MapsLine;

struct MappedSpan {
    Address start = 0;
    Address end = 0; // one past the last byte
    // The file's base name, a kernel name such as "[heap]" or "[stack]", or
    // empty for an anonymous mapping.
    std::string name;
    // As the kernel writes them: "r-xp", "rw-s", "---p".
    std::string permissions = "---p";
    // Whether the searches walk it: it may be read, a read of its first byte
    // succeeded (a [vvar] page may be read by the program, never by another
    // one), and it is none of the kernel's clock pages ([vvar*]).
    bool searched = false;

    [[nodiscard]] Size size() const { return end - start; }
    [[nodiscard]] bool contains(Address address) const { return address >= start && address < end; }
};

// A stretch of addresses with no mapping: [start, last], last inclusive so
// that the gap above the highest mapping can reach the top of the address space.
struct UnmappedGap {
    Address start = 0;
    Address last = 0;
};

// A stretch of adjacent searched mappings: a search reads it as one.
using SearchStretch = AddressRange;

class MemoryMap {
public:
    MemoryMap() = default;
    // spans in ascending order, not overlapping; empty spans are dropped.
    explicit MemoryMap(std::vector<MappedSpan> spans);

    [[nodiscard]] bool empty() const { return spans_.empty(); }
    [[nodiscard]] const std::vector<MappedSpan>& spans() const { return spans_; }
    // The lowest start and the highest end; both 0 for an empty map.
    [[nodiscard]] Address lowest() const { return spans_.empty() ? 0 : spans_.front().start; }
    [[nodiscard]] Address highestEnd() const { return spans_.empty() ? 0 : spans_.back().end; }
    // The bytes the mappings hold together, the gaps between them left out.
    [[nodiscard]] Size mappedBytes() const;

    // The mapping holding address, or null when it lies in a gap.
    [[nodiscard]] const MappedSpan* spanAt(Address address) const;
    // The gap holding address, or false when a mapping holds it.
    [[nodiscard]] bool gapAt(Address address, UnmappedGap& gap) const;
    // The searched stretches that end after address, in ascending order.
    [[nodiscard]] std::vector<SearchStretch> searchStretchesFrom(Address address) const;

    // The line of mapped bytes: from the lowest mapping on, each mapping
    // counts its bytes and each gap between two mappings one row of
    // GAP_LINE_BYTES. linePosition gives where address lies on it (0 below
    // the lowest mapping, lineLength() above the highest); addressAtLine
    // gives the address at a position (a gap's start for a position in its
    // row; past the end the highest end).
    [[nodiscard]] Size lineLength() const;
    [[nodiscard]] Size linePosition(Address address) const;
    [[nodiscard]] Address addressAtLine(Size position) const;

private:
    // The index of the first span ending after address (spans_.size() when none).
    [[nodiscard]] std::size_t firstEndingAfter(Address address) const;

    std::vector<MappedSpan> spans_;
    // lineStarts_[i]: where spans_[i] starts on the line.
    std::vector<Size> lineStarts_;
};

// A gap takes this many bytes of the line: one scroll unit.
inline constexpr Size GAP_LINE_BYTES = 16;

// The map of the lines of /proc/PID/maps. The [vsyscall] page is left out: it
// lies in the kernel's half of the address space, and no read of another
// process reaches it. Every mapping with read permission is marked searched;
// the owner of the map clears what it finds it cannot read.
[[nodiscard]] std::vector<MappedSpan> spansFromMaps(const std::vector<MapsLine>& lines);

} // namespace tav
