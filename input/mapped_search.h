#pragma once
// The searches over a whole address space. A process buffer's data lies in
// mappings with unmapped gaps between them; these run the plain searches
// stretch by stretch (a stretch: adjacent mappings that may be read), so Find
// reaches every mapping. A buffer without mappings (a file) has one stretch,
// its range [baseAddress, baseAddress + size): a search that starts below a
// placed file goes on at its first byte, and a difference search compares
// where either has data. The stretches are the mappings of the snapshot:
// refresh them before taking it. A search on another thread reads the
// snapshot's mappings and range only, never the buffer's own, which the
// window may refresh meanwhile. Given buffers in place of snapshots, each
// takes its snapshots as it starts.
//
// Mappings that may not be read (PROT_NONE reservations, which can span
// terabytes), ones this process cannot read and the kernel's clock pages
// ([vvar], which change on every tick) are stepped over like gaps.

#include "input/search_pattern.h"
#include "source/types.h"
#include "source/work_progress.h"

namespace tav {

class BufferSnapshot;
class EditBuffer;

// findPattern from start on, continued at each stretch after a gap. An
// occurrence lies wholly in one stretch.
[[nodiscard]] Address findPatternInMappings(const BufferSnapshot& buffer, Address start, const Byte* pattern,
                                            Size length, WorkProgress* progress = nullptr);
// The same for a pattern whose bits may be wild.
[[nodiscard]] Address findPatternInMappings(const BufferSnapshot& buffer, Address start,
                                            const SearchPattern& pattern, WorkProgress* progress = nullptr);
[[nodiscard]] Address findPatternInMappings(const EditBuffer& buffer, Address start, const Byte* pattern,
                                            Size length, WorkProgress* progress = nullptr);

[[nodiscard]] Address findPatternInMappings(const EditBuffer& buffer, Address start,
                                            const SearchPattern& pattern, WorkProgress* progress = nullptr);

// findDifference from start on, stepping over the addresses where neither
// buffer has data. Where one has data and the other none, that is a
// difference, as it is for the plain search, except where the one without
// data is a file placed by its segments: that stands for one module, and
// its gaps are passed over. A buffer without mappings has its data in
// [baseAddress, baseAddress + size).
[[nodiscard]] Address findDifferenceInMappings(const BufferSnapshot& upper, const BufferSnapshot& lower,
                                               Address start, WorkProgress* progress = nullptr);
[[nodiscard]] Address findDifferenceInMappings(const EditBuffer& upper, const EditBuffer& lower,
                                               Address start, WorkProgress* progress = nullptr);

// Find previous over the mappings: findPatternBefore and
// findDifferenceBefore below before, stretch by stretch downward.
[[nodiscard]] Address findPatternBeforeInMappings(const BufferSnapshot& buffer, Address before,
                                                  const Byte* pattern, Size length,
                                                  WorkProgress* progress = nullptr);
[[nodiscard]] Address findPatternBeforeInMappings(const BufferSnapshot& buffer, Address before,
                                                  const SearchPattern& pattern,
                                                  WorkProgress* progress = nullptr);
[[nodiscard]] Address findDifferenceBeforeInMappings(const BufferSnapshot& upper, const BufferSnapshot& lower,
                                                     Address before, WorkProgress* progress = nullptr);
[[nodiscard]] Address findPatternBeforeInMappings(const EditBuffer& buffer, Address before,
                                                  const Byte* pattern, Size length,
                                                  WorkProgress* progress = nullptr);
[[nodiscard]] Address findPatternBeforeInMappings(const EditBuffer& buffer, Address before,
                                                  const SearchPattern& pattern,
                                                  WorkProgress* progress = nullptr);
[[nodiscard]] Address findDifferenceBeforeInMappings(const EditBuffer& upper, const EditBuffer& lower,
                                                     Address before, WorkProgress* progress = nullptr);

// The bytes a search from start reads at most: those of the stretches from
// start on (for a buffer without mappings, up to the end of its range).
[[nodiscard]] Size searchedBytesFrom(const EditBuffer& buffer, Address start);
// The same for a search down from before.
[[nodiscard]] Size searchedBytesBefore(const EditBuffer& buffer, Address before);

} // namespace tav
