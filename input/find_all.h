#pragma once
// Find All: every address at which a pattern begins, overlapping matches
// each counted, in address order. The answers are those of Find next asked
// again and again (from the start, then from one past each match), but the
// data is read once: each span is scanned for every match it holds before
// the next is read, and a long whole stretch goes to several threads that
// each read and scan spans of their own, their matches handed on in order.

#include "input/search_pattern.h"
#include "source/types.h"
#include "source/work_progress.h"

namespace tav {

class BufferSnapshot;
class EditBuffer;

// Takes the matches as they are found, in ascending order, on the thread
// that called the search.
class MatchSink {
public:
    virtual ~MatchSink() = default;
    virtual void add(Address match) = 0;
};

struct FindAllEnd {
    // The progress was cancelled: the matches given so far are all those
    // that begin before stoppedAt, and none at or after it was looked for.
    bool cancelled = false;
    Address stoppedAt = NOT_FOUND;
};

// Every match in [start, end) (lying wholly before end), as findPatternUpTo
// would find them one after the other.
FindAllEnd findAllUpTo(const EditBuffer& buffer, Address start, Address end, const SearchPattern& pattern,
                       MatchSink& sink, WorkProgress* progress = nullptr);

// The same over a whole buffer: a file from its base, a process stretch by
// stretch of its mappings that may be read (a match lies wholly in one).
FindAllEnd findAllInMappings(const EditBuffer& buffer, const SearchPattern& pattern, MatchSink& sink,
                             WorkProgress* progress = nullptr);
// The same over [start, end) only.
FindAllEnd findAllInMappings(const EditBuffer& buffer, Address start, Address end,
                             const SearchPattern& pattern, MatchSink& sink, WorkProgress* progress = nullptr);
// The same over a snapshot's mappings, which a search on another thread
// reads in place of the buffer's own (core/buffer_snapshot.h).
FindAllEnd findAllInMappings(const BufferSnapshot& buffer, Address start, Address end,
                             const SearchPattern& pattern, MatchSink& sink, WorkProgress* progress = nullptr);

// The same reading spans of span bytes, on threads threads once threadsAfter
// bytes have been searched; the answers never depend on either. The tests
// cross span and thread edges with small spans this way.
FindAllEnd findAllInSpans(const EditBuffer& buffer, Address start, Address end, const SearchPattern& pattern,
                          MatchSink& sink, Size span, WorkProgress* progress = nullptr, unsigned threads = 1,
                          Size threadsAfter = 0);

} // namespace tav
