#pragma once
// Spans of a forward search handed out in order to several threads, each of
// which looks at the spans it takes on its own: reads them and looks for
// what the search wants. The earliest find wins, and a find counts only when
// every span before it was whole (held entirely by the buffers searched); at
// the first span that is not, the race stops and tells the caller to go on
// from there on its own, since what a gap means is the single walk's to
// decide. Threads racing past that span meanwhile may have found things
// beyond it; they do not count.

#include "source/types.h"
#include "source/work_progress.h"

#include <cstdint>
#include <functional>

namespace tav {

struct ParallelFind {
    // The earliest find, or NOT_FOUND.
    Address found = NOT_FOUND;
    // With nothing found: the first address the caller must look at itself,
    // the start of the first span that was not whole.
    Address resume = 0;
    bool cancelled = false;
};

struct SpanLook {
    bool whole = true;
    Address found = NOT_FOUND; // the earliest find in the span, if whole
};

// Looks at the span of index at start (span bytes, all before the race's end)
// on the worker-th thread (0 to threads - 1; each thread has its own worker
// number, for memory of its own).
using SpanLooker = std::function<SpanLook(unsigned worker, std::uint64_t index, Address start)>;

// Races through the spans of span bytes from `from` up to end on up to
// threads threads, the calling thread among them. A span's finds lie at or
// after its start less lookBehind. Rethrows what a look threw.
[[nodiscard]] ParallelFind raceThroughSpans(Address from, Address end, Size span, Size lookBehind,
                                            unsigned threads, WorkProgress* progress, const SpanLooker& look);

} // namespace tav
