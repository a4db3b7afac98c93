#pragma once
// The pattern search through a long solid stretch of a file, on several
// threads. Over a page-cached file one thread spends most of its time in the
// kernel copying pages into its span and the rest scanning them; threads
// that each read and scan spans of their own share neither, so the search
// goes about as many times faster as there are threads, up to what the
// memory gives.
//
// The answer is the one the single walk gives: spans are handed out in
// order, each scanned together with the pattern length - 1 bytes before it
// (so an occurrence across a span boundary is seen whole), and the leftmost
// occurrence wins. Only spans the buffer holds whole (every byte from the
// source or a patch, none beyond `end`) are searched this way; at the first
// other span the caller's walk takes over, since what a gap does to the
// data is the walk's to decide.

#include "source/types.h"
#include "source/work_progress.h"

namespace tav {

class EditBuffer;

struct ParallelFind {
    // The leftmost occurrence found, or NOT_FOUND.
    Address found = NOT_FOUND;
    // With nothing found: the first address the walk must look at itself,
    // the start of the first span that was not whole.
    Address resume = 0;
    bool cancelled = false;
};

// Searches from `from` (the start of a span of the walk) in spans of span
// bytes on up to threads threads, the calling thread among them. carried
// holds the carriedCount (at most length - 1) bytes of the data just before
// from. With one thread, or when no second thread can be started, it
// searches nothing and resumes at from.
[[nodiscard]] ParallelFind findPatternInParallel(const EditBuffer& buffer, Address from, Address end,
                                                 const Byte* carried, Size carriedCount, const Byte* pattern,
                                                 Size length, Size span, unsigned threads,
                                                 WorkProgress* progress);

} // namespace tav
