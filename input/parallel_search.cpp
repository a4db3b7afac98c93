/*
 * Splits a forward search, for a pattern or for the first difference between two buffers, among
 * threads that look at one span at a time. Each worker index has its own windows, so looks running
 * side by side share no scratch memory. A look that cannot judge its span returns false instead of
 * reporting a span without a match. Where the race cannot start, resume stays at from, so the
 * caller's walk has lost nothing.
 */
#include "input/parallel_search.h"

#include "core/edit_buffer.h"
#include "input/block_search.h"
#include "input/input_parser.h"
#include "input/search.h"
#include "input/span_buffer.h"
#include "input/span_walk.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace tav {

namespace {

// count windows, or none without the memory for them.
std::vector<SpanBuffer> windowsFor(unsigned count, Size span, Size room) {
    std::vector<SpanBuffer> windows;
    try {
        windows.reserve(count);
        for (unsigned window = 0; window < count; ++window) {
            windows.emplace_back(span, room);
        }
    } catch (const std::bad_alloc&) {
        // All or nothing: a partial set would leave some worker index without a window, so callers
        // need only test for empty.
        windows.clear();
    }
    return windows;
}

} // namespace

ParallelFind findPatternInParallel(const EditBuffer& buffer, Address from, Address end, const Byte* carried,
                                   Size carriedCount, const Byte* pattern, Size length, Size span,
                                   unsigned threads, WorkProgress* progress) {
    return findPatternInParallel(buffer, from, end, carried, carriedCount, SearchPattern{pattern, length},
                                 span, threads, progress);
}

ParallelFind findPatternInParallel(const EditBuffer& buffer, Address from, Address end, const Byte* carried,
                                   Size carriedCount, const SearchPattern& pattern, Size span,
                                   unsigned threads, WorkProgress* progress) {
    const Size length = pattern.length;
    ParallelFind alone;
    alone.resume = from;
    // Turning away an empty pattern also keeps length - 1 below from wrapping around.
    if (threads < 2 || length == 0 || carriedCount >= length || span < PATTERN_CHUNK_SIZE) {
        return alone;
    }
    std::vector<SpanBuffer> windows = windowsFor(threads, span, length);
    std::vector<BlockScanBudget> budgets(threads);
    if (windows.empty()) {
        return alone; // the walk goes on by itself
    }
    // An occurrence may straddle two spans, so a look also covers bytes in front of its span: for
    // a 4-byte pattern 3 of them, enough for one that ends in the span's first byte, too few for
    // one lying wholly before it.
    const Size before = length - 1;
    return raceThroughSpans(
        from, end, span, before, threads, progress, [&](unsigned worker, std::uint64_t index, Address start) {
            Size size = 0;
            bool inPlace = false;
            const Byte* const bytes = racedSpanBytes(buffer, index, start, span, length, carried,
                                                     carriedCount, windows[worker].data(), size, inPlace);
            if (bytes == nullptr) {
                return SpanLook{false, NOT_FOUND};
            }
            const std::size_t offset = findInBlock(bytes, size, pattern, budgets[worker]);
            // Asked after the scan, because a view cut while it ran makes a miss as unreliable as
            // a match.
            if (inPlace && buffer.viewsCut()) {
                return SpanLook{false, NOT_FOUND};
            }
            // The offset counts from the bytes in front of the span, so a match can begin before
            // start: with prefix 3, start 0x20000 and offset 1 it lies at 0x1FFFE.
            const Size prefix = size - span;
            return SpanLook{true, offset < size ? start - prefix + offset : NOT_FOUND};
        });
}

ParallelFind findDifferenceInParallel(const EditBuffer& upper, const EditBuffer& lower, Address from,
                                      Address end, Size span, unsigned threads, WorkProgress* progress) {
    ParallelFind alone;
    alone.resume = from;
    if (threads < 2 || span == 0) {
        return alone;
    }
    // No room in front is needed here: a difference is a single byte and cannot straddle two
    // spans.
    std::vector<SpanBuffer> upperWindows = windowsFor(threads, span, 0);
    std::vector<SpanBuffer> lowerWindows = windowsFor(threads, span, 0);
    if (upperWindows.empty() || lowerWindows.empty()) {
        return alone;
    }
    return raceThroughSpans(from, end, span, 0, threads, progress,
                            [&](unsigned worker, std::uint64_t, Address start) {
                                Byte* const upperSpan = upperWindows[worker].data();
                                Byte* const lowerSpan = lowerWindows[worker].data();
                                // Both reads must deliver the whole span, since the comparison
                                // below runs over all its bytes in both windows.
                                if (upper.readSpan(start, span, upperSpan, span).solid < span ||
                                    lower.readSpan(start, span, lowerSpan, span).solid < span) {
                                    return SpanLook{false, NOT_FOUND};
                                }
                                // A common prefix of 16 bytes from start 0x5000 puts the
                                // difference at 0x5010; one as long as the span means there is
                                // none.
                                const Size same = commonPrefixLength(upperSpan, lowerSpan, span);
                                return SpanLook{true, same < span ? start + same : NOT_FOUND};
                            });
}

} // namespace tav
