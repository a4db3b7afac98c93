#pragma once
// The blocks of a heap, found by walking the glibc malloc chunks laid out in
// the target's memory. A 64-bit glibc chunk is a prev_size word and a size
// word (low bits: 1 previous chunk in use, 2 mmapped, 4 non-main arena)
// followed by the user bytes; the next chunk starts size bytes further on, and
// a chunk is in use when the next one's "previous in use" bit is set. Chunks
// sitting in tcache or fast bins keep that bit set, so they show as in use,
// as glibc itself treats them.

#include "source/proc_entries.h"
#include "source/work_progress.h"

#include <functional>
#include <vector>

namespace tav {

// Reads up to length bytes at address into destination and returns how many
// leading bytes were read.
using MemoryReader = std::function<Size(Address address, Size length, Byte* destination)>;

// The chunks of [start, end) in address order, or an empty list when the
// range does not walk as one unbroken chain of chunks from start to end
// (a size that is not a multiple of 16, smaller than a chunk, flagged
// mmapped, running past end, or memory that cannot be read). The walk
// advances progress by each chunk's size and stops with an empty list once
// it is cancelled.
[[nodiscard]] std::vector<HeapBlock> walkMallocChunks(Address start, Address end, const MemoryReader& read,
                                                      WorkProgress* progress = nullptr);

// The chunks when the range walks as chunks, else one in-use block covering
// the whole range; an empty list when progress was cancelled.
[[nodiscard]] std::vector<HeapBlock> heapBlocksOf(Address start, Address end, const MemoryReader& read,
                                                  WorkProgress* progress = nullptr);

} // namespace tav
