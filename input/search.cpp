#include "input/search.h"

#include "core/edit_buffer.h"
#include "input/block_search.h"
#include "input/kept_span.h"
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

// The last length - 1 bytes of the data a walk has gone through (fewer
// near its start), which an occurrence across the next span's start begins
// in.
class Carried {
public:
    explicit Carried(Size length) : most_(length - 1) {}

    [[nodiscard]] const Byte* data() const { return bytes_.data(); }
    [[nodiscard]] Size count() const { return count_; }

    // The data went on through data[0, size).
    void append(const Byte* data, Size size) {
        if (most_ == 0) {
            return;
        }
        bytes_.resize(most_);
        const Size taken = std::min(size, most_);
        const Size kept = std::min(count_, most_ - taken);
        std::memmove(bytes_.data(), bytes_.data() + (count_ - kept), kept);
        std::memcpy(bytes_.data() + kept, data + (size - taken), taken);
        count_ = kept + taken;
    }
    // The carried bytes are those just before address, from start on, read
    // from buffer.
    void readBefore(const EditBuffer& buffer, Address start, Address address) {
        bytes_.resize(most_);
        count_ = std::min(most_, address - start);
        (void)buffer.read(address - count_, count_, bytes_.data());
    }

private:
    Size most_;
    std::vector<Byte> bytes_;
    Size count_ = 0;
};

// The leftmost occurrence in the data from carried on through view[0, count)
// that begins among the carried bytes, as an offset from view's start less
// carried.count(); NOT_FOUND when none does. The carried bytes and the first
// length - 1 of view are joined in junction for it.
Size findAcrossStart(const Carried& carried, const Byte* view, Size count, const SearchPattern& pattern,
                     std::vector<Byte>& junction, BlockScanBudget& budget) {
    if (carried.count() == 0) {
        return NOT_FOUND;
    }
    const Size ahead = std::min(count, pattern.length - 1);
    junction.resize(carried.count() + ahead);
    std::memcpy(junction.data(), carried.data(), carried.count());
    std::memcpy(junction.data() + carried.count(), view, ahead);
    const std::size_t offset = findInBlock(junction.data(), junction.size(), pattern, budget);
    return offset < carried.count() ? offset : NOT_FOUND;
}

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
    // Each span is looked at where it lies when the buffer shows a file's
    // own bytes there (viewInPlace), else read into the kept room; the bytes
    // carried from the span before go in front of it, so an occurrence that
    // straddles a span boundary is seen whole without reading any data
    // twice. A view is right only while no cut of the file is seen: a cut
    // ends the search, its address the buffer's read failure.
    KeptSpan kept(buffer);
    Carried carried(length);
    std::vector<Byte> junction;
    BlockScanBudget budget;
    const bool cutBefore = buffer.viewsCut();
    const auto cutMeanwhile = [&] { return !cutBefore && buffer.viewsCut(); };
    Size walked = 0;
    Address chunkAddress = start;
    Size keptCount = 0;
    const Byte* keptBytes = kept.bytesFrom(start, end, keptCount);
    for (;;) {
        const Size wanted = lengthBefore(chunkAddress, end, span);
        if (wanted == 0) {
            return NOT_FOUND;
        }
        Size count = 0;
        if (const Byte* view = keptBytes != nullptr ? keptBytes : buffer.viewInPlace(chunkAddress, wanted)) {
            // The span of the last search, or one looked at in place.
            count = keptBytes != nullptr ? keptCount : wanted;
            keptBytes = nullptr;
            const Size across = findAcrossStart(carried, view, count, pattern, junction, budget);
            const std::size_t offset = across != NOT_FOUND ? 0 : findInBlock(view, count, pattern, budget);
            if (cutMeanwhile()) {
                return NOT_FOUND;
            }
            if (across != NOT_FOUND) {
                return chunkAddress - carried.count() + across;
            }
            if (offset < count) {
                return chunkAddress + offset;
            }
            carried.append(view, count);
        } else {
            Byte* const chunk = kept.room(span, length);
            count = std::min(buffer.readSpan(chunkAddress, wanted, chunk, PATTERN_CHUNK_SIZE).count, wanted);
            if (count == 0) {
                return NOT_FOUND;
            }
            kept.keep(chunkAddress, count);
            if (carried.count() > 0) {
                std::memcpy(chunk - carried.count(), carried.data(), carried.count());
            }
            const Byte* const scanned = chunk - carried.count();
            const Size filled = carried.count() + count;
            const std::size_t offset = findInBlock(scanned, filled, pattern, budget);
            if (offset < filled) {
                return chunkAddress - carried.count() + offset;
            }
            carried.append(chunk, count);
        }
        if (!advanceProgress(progress, count)) {
            return NOT_FOUND;
        }
        chunkAddress += count;
        walked += count;
        if (threads.count > 1 && walked >= threads.after) {
            // Once per search: the long whole stretch ahead goes to threads,
            // and this walk takes over where it stops being whole.
            const unsigned threadCount = std::exchange(threads.count, 1U);
            const ParallelFind parallel =
                findPatternInParallel(buffer, chunkAddress, end, carried.data(), carried.count(), pattern,
                                      span, threadCount, progress);
            if (parallel.cancelled || cutMeanwhile()) {
                return NOT_FOUND;
            }
            if (parallel.found != NOT_FOUND) {
                return parallel.found;
            }
            if (parallel.resume != chunkAddress) {
                // Every span up to resume was whole, so the bytes before it
                // read back whole as the carried ones.
                carried.readBefore(buffer, start, parallel.resume);
                walked += parallel.resume - chunkAddress;
                chunkAddress = parallel.resume;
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
