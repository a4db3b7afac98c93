#pragma once
// The two searches through a long whole stretch of files, on several
// threads. Over page-cached files one thread spends most of its time in the
// kernel copying pages into its spans and the rest scanning or comparing
// them; threads that each read and look at spans of their own share
// neither, so a search goes about as many times faster as there are
// threads, up to what the memory gives.
//
// The answers are the single walk's: the spans race in order (span_race.h),
// the pattern search reading the pattern length - 1 bytes before each span
// again with it so an occurrence across a span boundary is seen whole. Only
// spans held whole are searched this way; at the first other span the
// caller's walk takes over.

#include "input/search_pattern.h"
#include "input/span_race.h"
#include "source/types.h"
#include "source/work_progress.h"

namespace tav {

class EditBuffer;

// The leftmost occurrence of pattern[0, length) from `from` (the start of a
// span of the walk) on, in spans of span bytes before end. carried holds the
// carriedCount (fewer than length) bytes of the data just before from. With
// one thread it searches nothing and resumes at from.
[[nodiscard]] ParallelFind findPatternInParallel(const EditBuffer& buffer, Address from, Address end,
                                                 const Byte* carried, Size carriedCount, const Byte* pattern,
                                                 Size length, Size span, unsigned threads,
                                                 WorkProgress* progress);
// The same for a pattern whose bits may be wild.
[[nodiscard]] ParallelFind findPatternInParallel(const EditBuffer& buffer, Address from, Address end,
                                                 const Byte* carried, Size carriedCount,
                                                 const SearchPattern& pattern, Size span, unsigned threads,
                                                 WorkProgress* progress);

// The first address from `from` on at which upper and lower differ, in spans
// where both hold every byte.
[[nodiscard]] ParallelFind findDifferenceInParallel(const EditBuffer& upper, const EditBuffer& lower,
                                                    Address from, Address end, Size span, unsigned threads,
                                                    WorkProgress* progress);

} // namespace tav
