#include "input/search.h"

#include "core/edit_buffer.h"
#include "input/block_search.h"
#include "input/kept_span.h"
#include "input/span_walk.h"
#include "input/parallel_search.h"
#include "input/search_pattern.h"
#include "input/span_buffer.h"
#include "source/usable_processors.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tav {

namespace {

// The bytes a read at address may take: up to length, and none at or past end.
[[nodiscard]] Size lengthBefore(Address address, Address end, Size length) {
    return address < end ? std::min(length, end - address) : 0;
}

// How many threads a search may read and scan on, from how far into it.
struct Threads {
    unsigned count = 1;
    Size after = 0;
};

Address patternWalk(const EditBuffer& buffer, Address start, Address end, const SearchPattern& pattern,
                    Size span, Threads threads, WorkProgress* progress) {
    const Size length = pattern.length;
    if (start >= end) {
        return NOT_FOUND;
    }
    if (length == 0) {
        Byte probe = 0;
        return buffer.read(start, 1, &probe) == 0 ? NOT_FOUND : start;
    }
    span = std::max(span, PATTERN_CHUNK_SIZE);
    KeptSpan kept(buffer);
    SpanWalk walk(buffer, start, end, span, length, kept);
    BlockScanBudget budget;
    for (;;) {
        const SpanWalk::Span got = walk.next();
        if (got.count == 0) {
            return NOT_FOUND;
        }
        // First an occurrence that begins among the carried bytes, then one
        // in the span.
        const SpanWalk::Span across = walk.junction(got);
        const Size before =
            walk.carriedCount() == 0 ? NOT_FOUND : findInBlock(across.bytes, across.count, pattern, budget);
        const Size offset =
            before < walk.carriedCount() ? NOT_FOUND : findInBlock(got.bytes, got.count, pattern, budget);
        if (got.inPlace && walk.cutMeanwhile()) {
            return NOT_FOUND;
        }
        if (before < walk.carriedCount()) {
            return across.address + before;
        }
        if (offset < got.count) {
            return got.address + offset;
        }
        walk.pass(got);
        if (!advanceProgress(progress, got.count)) {
            return NOT_FOUND;
        }
        if (threads.count > 1 && walk.walked() >= threads.after) {
            // Once per search: the long whole stretch ahead goes to threads,
            // and this walk takes over where it stops being whole.
            const unsigned threadCount = std::exchange(threads.count, 1U);
            const ParallelFind parallel =
                findPatternInParallel(buffer, walk.at(), end, walk.carried(), walk.carriedCount(), pattern,
                                      span, threadCount, progress);
            if (parallel.cancelled || walk.cutMeanwhile()) {
                return NOT_FOUND;
            }
            if (parallel.found != NOT_FOUND) {
                return parallel.found;
            }
            if (parallel.resume != walk.at()) {
                walk.resumeAt(parallel.resume);
            }
        }
    }
}

Address differenceWalk(const EditBuffer& upper, const EditBuffer& lower, Address start, Address end,
                       Size span, Threads threads, WorkProgress* progress) {
    constexpr Size chunk = DIFFERENCE_CHUNK_SIZE;
    span = std::max(span, chunk);
    const SpanBuffer upperSpan(span, 0);
    const SpanBuffer lowerSpan(span, 0);
    Address address = start;
    bool trySpan = span > chunk;
    for (;;) {
        if (threads.count > 1 && address - start >= threads.after) {
            // Once per search, as in the pattern search; the walk carries
            // nothing from span to span, so it simply goes on at resume.
            const unsigned threadCount = std::exchange(threads.count, 1U);
            const ParallelFind parallel =
                findDifferenceInParallel(upper, lower, address, end, span, threadCount, progress);
            if (parallel.cancelled) {
                return NOT_FOUND;
            }
            if (parallel.found != NOT_FOUND) {
                return parallel.found;
            }
            address = parallel.resume;
        }
        const Size spanWanted = lengthBefore(address, end, span);
        if (trySpan && spanWanted >= chunk) {
            // Where both buffers hold every byte, every chunk inside would
            // have come back whole: compare the whole chunks of the span.
            const Size upperSolid = upper.readSpan(address, spanWanted, upperSpan.data(), spanWanted).solid;
            const Size lowerSolid = lower.readSpan(address, spanWanted, lowerSpan.data(), spanWanted).solid;
            const Size whole = std::min({upperSolid, lowerSolid, spanWanted}) / chunk * chunk;
            if (whole > 0) {
                const Size same = commonPrefixLength(upperSpan.data(), lowerSpan.data(), whole);
                address += same;
                if (same < whole) {
                    return address;
                }
                if (!advanceProgress(progress, whole)) {
                    return NOT_FOUND;
                }
                continue;
            }
        }
        // One chunk from each buffer, as the walk defines it.
        const Size wanted = lengthBefore(address, end, chunk);
        if (wanted == 0) {
            return NOT_FOUND;
        }
        const Size upperCount = std::min(upper.read(address, wanted, upperSpan.data()), wanted);
        const Size lowerCount = std::min(lower.read(address, wanted, lowerSpan.data()), wanted);
        const Size common = std::min(upperCount, lowerCount);
        const Size same = commonPrefixLength(upperSpan.data(), lowerSpan.data(), common);
        address += same;
        if (same < common || upperCount != lowerCount) {
            return address;
        }
        if (common == 0 || !advanceProgress(progress, common)) {
            return NOT_FOUND;
        }
        // A span is worth trying again once the chunks come back whole.
        trySpan = span > chunk && common == chunk;
    }
}

} // namespace

unsigned searchThreads() {
    // More threads than this gain little once the memory is the limit, and
    // the rest of the machine stays usable meanwhile.
    constexpr unsigned MOST = 4;
    // Counted once: the processors allowed to a process are set before it
    // starts (taskset, a container) and reading them opens files.
    static const unsigned threads = std::clamp(usableProcessors(), 1U, MOST);
    return threads;
}

Address findPattern(const EditBuffer& buffer, Address start, const Byte* pattern, Size length,
                    WorkProgress* progress) {
    return findPatternUpTo(buffer, start, NOT_FOUND, SearchPattern{pattern, length}, progress);
}

Address findPattern(const EditBuffer& buffer, Address start, const SearchPattern& pattern,
                    WorkProgress* progress) {
    return findPatternUpTo(buffer, start, NOT_FOUND, pattern, progress);
}

Address findPattern(const EditBuffer& buffer, Address start, const InputPattern& pattern,
                    WorkProgress* progress) {
    return findPattern(buffer, start, searchPatternOf(pattern), progress);
}

Address findPatternInSpans(const EditBuffer& buffer, Address start, const Byte* pattern, Size length,
                           Size span, WorkProgress* progress, unsigned threads, Size threadsAfter) {
    return findPatternInSpans(buffer, start, SearchPattern{pattern, length}, span, progress, threads,
                              threadsAfter);
}

Address findPatternInSpans(const EditBuffer& buffer, Address start, const SearchPattern& pattern, Size span,
                           WorkProgress* progress, unsigned threads, Size threadsAfter) {
    return patternWalk(buffer, start, NOT_FOUND, pattern, span, Threads{threads, threadsAfter}, progress);
}

Size patternSpanOf(const EditBuffer& buffer) {
    // A file is read in spans that stay in the cache between the copy and
    // the scan, a process in larger ones (see PATTERN_PROCESS_SPAN).
    return buffer.isFile() ? PATTERN_FILE_SPAN : PATTERN_PROCESS_SPAN;
}

Address findPatternUpTo(const EditBuffer& buffer, Address start, Address end, const Byte* pattern,
                        Size length, WorkProgress* progress) {
    return findPatternUpTo(buffer, start, end, SearchPattern{pattern, length}, progress);
}

Address findPatternUpTo(const EditBuffer& buffer, Address start, Address end, const SearchPattern& pattern,
                        WorkProgress* progress) {
    // Both on several threads once the search has gone some way.
    return patternWalk(buffer, start, end, pattern, patternSpanOf(buffer),
                       Threads{searchThreads(), SEARCH_THREADS_AFTER}, progress);
}

Address findDifferenceUpTo(const EditBuffer& upper, const EditBuffer& lower, Address start, Address end,
                           WorkProgress* progress) {
    if (!upper.isFile() || !lower.isFile()) {
        return differenceWalk(upper, lower, start, end, DIFFERENCE_PROCESS_SPAN, Threads{}, progress);
    }
    return differenceWalk(upper, lower, start, end, DIFFERENCE_FILE_SPAN,
                          Threads{searchThreads(), SEARCH_THREADS_AFTER}, progress);
}

Address findDifference(const EditBuffer& upper, const EditBuffer& lower, Address start,
                       WorkProgress* progress) {
    return findDifferenceUpTo(upper, lower, start, NOT_FOUND, progress);
}

Address findDifferenceInSpans(const EditBuffer& upper, const EditBuffer& lower, Address start, Size span,
                              WorkProgress* progress, unsigned threads, Size threadsAfter) {
    return differenceWalk(upper, lower, start, NOT_FOUND, span, Threads{threads, threadsAfter}, progress);
}

} // namespace tav
