#pragma once
// The two searches of Find next: the next occurrence of a pattern in one
// buffer, and the next address at which two buffers differ. Both walk the
// edited view (source bytes with every patch laid over them) forward from a
// start address through EditBuffer::read, and end with NOT_FOUND at the first
// read that yields nothing. Neither changes a buffer.
// Given a progress, each adds the bytes of every span it has gone through
// and ends with NOT_FOUND as soon as the progress is cancelled.
//
// Their answers are defined by a walk in fixed chunks (16 KiB for the pattern,
// 8 KiB from each buffer for the difference). Over a file they read much
// larger spans, which the kernel copies with far less overhead, yet see
// exactly the data the chunks would have seen: a file's range holds data
// throughout (zeros where a patch past its end left a gap), and in a
// process's memory the pattern search ends its data at a gap of a chunk or
// more that nothing fills (as a chunk read there would have come back
// empty), and the difference search takes a span only where both buffers
// hold every byte of it, going chunk by chunk elsewhere. A process is read
// in spans of 2 MiB the same way.

#include "input/input_parser.h"
#include "input/search_pattern.h"
#include "source/types.h"
#include "source/work_progress.h"

namespace tav {

class EditBuffer;

// The pattern search reads 16 KiB at a time, the difference search 8 KiB from
// each buffer.
inline constexpr Size PATTERN_CHUNK_SIZE = 0x4000;
inline constexpr Size DIFFERENCE_CHUNK_SIZE = 0x2000;
// The spans read from a file: sized so that a span stays in the processor's
// second-level cache between the copy and the scan.
inline constexpr Size PATTERN_FILE_SPAN = 0x40000;
inline constexpr Size DIFFERENCE_FILE_SPAN = 0x20000;
// The spans read from a process: large, since each read of a process costs
// a look at whether it still runs and a walk of its page tables, and
// threads reading spans of 2 MiB rarely meet on one page table.
inline constexpr Size PATTERN_PROCESS_SPAN = 0x200000;
inline constexpr Size DIFFERENCE_PROCESS_SPAN = 0x200000;
// Both searches through files read and look at their spans on several
// threads once they have gone this far: a search that ends sooner never
// starts one. How many: searchThreads().
inline constexpr Size SEARCH_THREADS_AFTER = Size{4} << 20;
[[nodiscard]] unsigned searchThreads();

// The address of the first byte of the leftmost occurrence of
// pattern[0, length) that begins at or after start, or NOT_FOUND when the
// data ends first. An occurrence must lie wholly in the data: one cut off by
// the end is not found. A pattern of any length is looked for; an empty
// pattern is found at start when data is there.
[[nodiscard]] Address findPattern(const EditBuffer& buffer, Address start, const Byte* pattern, Size length,
                                  WorkProgress* progress = nullptr);
[[nodiscard]] Address findPattern(const EditBuffer& buffer, Address start, const InputPattern& pattern,
                                  WorkProgress* progress = nullptr);
// The same for a pattern whose bits may be wild (search_pattern.h).
[[nodiscard]] Address findPattern(const EditBuffer& buffer, Address start, const SearchPattern& pattern,
                                  WorkProgress* progress = nullptr);

// Compares upper and lower at equal absolute addresses from start on and
// returns the first address at which their bytes differ, or at which one still
// yields data and the other does not; NOT_FOUND when both end together with no
// difference. Buffers with different base addresses are compared where their
// address ranges overlap, not offset to offset.
[[nodiscard]] Address findDifference(const EditBuffer& upper, const EditBuffer& lower, Address start,
                                     WorkProgress* progress = nullptr);

// The same searches reading spans of span bytes (at least the chunk size)
// whatever the source, on threads threads once they have gone threadsAfter
// bytes; the answers never depend on either. The tests cross span
// boundaries with small spans and little data this way.
[[nodiscard]] Address findPatternInSpans(const EditBuffer& buffer, Address start, const Byte* pattern,
                                         Size length, Size span, WorkProgress* progress = nullptr,
                                         unsigned threads = 1, Size threadsAfter = 0);
[[nodiscard]] Address findPatternInSpans(const EditBuffer& buffer, Address start,
                                         const SearchPattern& pattern, Size span,
                                         WorkProgress* progress = nullptr, unsigned threads = 1,
                                         Size threadsAfter = 0);
[[nodiscard]] Address findDifferenceInSpans(const EditBuffer& upper, const EditBuffer& lower, Address start,
                                            Size span, WorkProgress* progress = nullptr, unsigned threads = 1,
                                            Size threadsAfter = 0);

// The same two searches reading nothing at or past end, as if the data ended
// there: an occurrence must end by end, and two buffers that agree up to end
// give NOT_FOUND. They let a caller walk a process's mappings one by one.
[[nodiscard]] Address findPatternUpTo(const EditBuffer& buffer, Address start, Address end,
                                      const Byte* pattern, Size length, WorkProgress* progress = nullptr);
[[nodiscard]] Address findPatternUpTo(const EditBuffer& buffer, Address start, Address end,
                                      const SearchPattern& pattern, WorkProgress* progress = nullptr);
[[nodiscard]] Address findDifferenceUpTo(const EditBuffer& upper, const EditBuffer& lower, Address start,
                                         Address end, WorkProgress* progress = nullptr);

// The spans the pattern search reads buffer in: PATTERN_FILE_SPAN from a
// file, PATTERN_PROCESS_SPAN from a process.
[[nodiscard]] Size patternSpanOf(const EditBuffer& buffer);

} // namespace tav
