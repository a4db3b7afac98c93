#include "input/find_all.h"

#include "core/buffer_snapshot.h"
#include "core/edit_buffer.h"
#include "input/block_search.h"
#include "input/input_parser.h"
#include "input/search.h"
#include "input/kept_span.h"
#include "input/span_buffer.h"
#include "input/span_walk.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tav {

namespace {

constexpr std::uint64_t NO_SPAN = std::numeric_limits<std::uint64_t>::max();

// Every match lying wholly in data[0, size), whose byte 0 is at base.
template <typename Add>
void scanAll(const Byte* data, Size size, Address base, const SearchPattern& pattern, BlockScanBudget& budget,
             Add add) {
    Size offset = 0;
    while (offset + pattern.length <= size) {
        const std::size_t found = findInBlock(data + offset, size - offset, pattern, budget);
        if (found >= size - offset) {
            return;
        }
        add(base + offset + found);
        offset += found + 1;
    }
}

// What one span of the threaded stretch held.
struct SpanMatches {
    bool ready = false;
    bool whole = true;
    std::vector<Address> matches;
};

struct ParallelAll {
    bool cancelled = false;
    Address stoppedAt = NOT_FOUND;
    // With the stretch ended at a span not held whole: where the walk goes
    // on by itself.
    Address resume = 0;
};

// The spans from `from` on go to threads threads, which read and scan them
// in any order; the calling thread hands their matches to the sink in span
// order. At most WINDOW spans are held ahead of the one handed on, so the
// memory stays bounded however fast the readers are (a span's matches take
// 8 bytes each, all of its bytes for a pattern that matches everywhere).
class OrderedSpans {
public:
    static constexpr std::uint64_t WINDOW = 8;

    OrderedSpans(const EditBuffer& buffer, Address from, Address end, const Byte* carried, Size carriedCount,
                 const SearchPattern& pattern, Size span)
        : buffer_(buffer), from_(from), end_(end), carried_(carried), carriedCount_(carriedCount),
          pattern_(pattern), span_(span), slots_(WINDOW) {}

    ParallelAll run(unsigned threads, MatchSink& sink, WorkProgress* progress) {
        ParallelAll result;
        result.resume = from_;
        std::vector<SpanBuffer> windows;
        try {
            for (unsigned window = 0; window < threads; ++window) {
                windows.emplace_back(span_, pattern_.length);
            }
        } catch (const std::bad_alloc&) {
            return result; // the walk goes on by itself
        }
        std::vector<std::thread> readers;
        for (unsigned worker = 0; worker < threads; ++worker) {
            try {
                readers.emplace_back([this, worker, &windows] { read(windows[worker]); });
            } catch (const std::system_error&) {
                break;
            }
        }
        if (readers.empty()) {
            return result;
        }
        hand(sink, progress, result);
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        room_.notify_all();
        for (std::thread& reader : readers) {
            reader.join();
        }
        if (failure_) {
            std::rethrow_exception(failure_);
        }
        return result;
    }

private:
    // A reader's loop: the next span in order, while it lies in the window.
    void read(SpanBuffer& window) {
        BlockScanBudget budget;
        for (;;) {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [this] { return stopped_ || next_ >= broken_ || next_ < handed_ + WINDOW; });
            if (stopped_ || next_ >= broken_) {
                return;
            }
            const std::uint64_t index = next_++;
            lock.unlock();
            SpanMatches seen;
            try {
                seen = look(window, index, budget);
            } catch (...) {
                lock.lock();
                if (!failure_) {
                    failure_ = std::current_exception();
                }
                stopped_ = true;
                ready_.notify_one();
                room_.notify_all();
                return;
            }
            lock.lock();
            if (!seen.whole) {
                broken_ = std::min(broken_, index);
            }
            seen.ready = true;
            slots_[index % WINDOW] = std::move(seen);
            // Only the span the calling thread waits for wakes it.
            if (index == handed_) {
                ready_.notify_one();
            }
        }
    }

    SpanMatches look(SpanBuffer& window, std::uint64_t index, BlockScanBudget& budget) const {
        SpanMatches seen;
        if (index >= (end_ - from_) / span_) {
            seen.whole = false; // past the end, or cut short by it
            return seen;
        }
        const Address start = from_ + index * span_;
        Size size = 0;
        bool inPlace = false;
        const Byte* const bytes = racedSpanBytes(buffer_, index, start, span_, pattern_.length, carried_,
                                                 carriedCount_, window.data(), size, inPlace);
        if (bytes == nullptr) {
            seen.whole = false;
            return seen;
        }
        scanAll(bytes, size, start - (size - span_), pattern_, budget,
                [&](Address match) { seen.matches.push_back(match); });
        if (inPlace && buffer_.viewsCut()) {
            seen.whole = false;
            seen.matches.clear();
        }
        return seen;
    }

    // The calling thread's part: each span's matches in turn.
    void hand(MatchSink& sink, WorkProgress* progress, ParallelAll& result) {
        for (std::uint64_t index = 0;; ++index) {
            SpanMatches seen;
            {
                std::unique_lock lock(mutex_);
                SpanMatches& slot = slots_[index % WINDOW];
                ready_.wait(lock, [&] { return slot.ready || failure_; });
                if (failure_) {
                    return;
                }
                seen = std::move(slot);
                slot = SpanMatches{};
                handed_ = index + 1;
            }
            room_.notify_all();
            if (!seen.whole) {
                result.resume = from_ + index * span_;
                return;
            }
            for (const Address match : seen.matches) {
                sink.add(match);
            }
            if (!advanceProgress(progress, span_)) {
                result.cancelled = true;
                result.stoppedAt = from_ + (index + 1) * span_ - (pattern_.length - 1);
                return;
            }
        }
    }

    const EditBuffer& buffer_;
    const Address from_;
    const Address end_;
    const Byte* const carried_;
    const Size carriedCount_;
    const SearchPattern& pattern_;
    const Size span_;

    std::mutex mutex_;
    std::condition_variable ready_;  // the span the calling thread waits for is in
    std::condition_variable room_;   // the window has room for another span
    std::vector<SpanMatches> slots_; // under mutex_
    std::uint64_t next_ = 0;         // the next span a reader takes
    std::uint64_t handed_ = 0;       // the spans handed to the sink
    std::uint64_t broken_ = NO_SPAN; // the first span not held whole
    bool stopped_ = false;           // the hand-out has ended
    std::exception_ptr failure_;     // what a reader threw
};

struct Threads {
    unsigned count = 1;
    Size after = 0;
};

FindAllEnd allWalk(const EditBuffer& buffer, Address start, Address end, const SearchPattern& pattern,
                   MatchSink& sink, Size span, Threads threads, WorkProgress* progress) {
    const Size length = pattern.length;
    if (length == 0 || start >= end) {
        return {};
    }
    span = std::max(span, PATTERN_CHUNK_SIZE);
    // As Find next walks (span_walk.h); the matches of a span looked at in
    // place wait in held until no cut of the file has been seen.
    KeptSpan kept(buffer);
    SpanWalk walk(buffer, start, end, span, length, kept);
    BlockScanBudget budget;
    std::vector<Address> held;
    for (;;) {
        const SpanWalk::Span got = walk.next();
        if (got.count == 0) {
            return {};
        }
        const auto add = [&](Address match) {
            if (got.inPlace) {
                held.push_back(match);
            } else {
                sink.add(match);
            }
        };
        if (walk.carriedCount() > 0) {
            const SpanWalk::Span across = walk.junction(got);
            scanAll(across.bytes, across.count, across.address, pattern, budget, [&](Address match) {
                if (match < got.address) {
                    add(match);
                }
            });
        }
        scanAll(got.bytes, got.count, got.address, pattern, budget, add);
        if (got.inPlace) {
            if (walk.cutMeanwhile()) {
                return {};
            }
            for (const Address match : held) {
                sink.add(match);
            }
            held.clear();
        }
        walk.pass(got);
        if (!advanceProgress(progress, got.count)) {
            return {true, walk.at() - walk.carriedCount()};
        }
        if (threads.count > 1 && walk.walked() >= threads.after) {
            // Once per search: the long whole stretch ahead goes to threads,
            // and this walk takes over where it stops being whole.
            const unsigned threadCount = std::exchange(threads.count, 1U);
            OrderedSpans spans(buffer, walk.at(), end, walk.carried(), walk.carriedCount(), pattern, span);
            const ParallelAll parallel = spans.run(threadCount, sink, progress);
            if (parallel.cancelled) {
                return {true, parallel.stoppedAt};
            }
            if (walk.cutMeanwhile()) {
                return {};
            }
            if (parallel.resume != walk.at()) {
                walk.resumeAt(parallel.resume);
            }
        }
    }
}

} // namespace

FindAllEnd findAllUpTo(const EditBuffer& buffer, Address start, Address end, const SearchPattern& pattern,
                       MatchSink& sink, WorkProgress* progress) {
    // A file in spans four times Find next's: every span's matches are
    // handed from thread to thread, and larger spans make that rarer.
    constexpr Size FILE_SPANS_PER_HAND_OVER = 4;
    const Size span = buffer.isFile() ? PATTERN_FILE_SPAN * FILE_SPANS_PER_HAND_OVER : patternSpanOf(buffer);
    return allWalk(buffer, start, end, pattern, sink, span, Threads{searchThreads(), SEARCH_THREADS_AFTER},
                   progress);
}

FindAllEnd findAllInSpans(const EditBuffer& buffer, Address start, Address end, const SearchPattern& pattern,
                          MatchSink& sink, Size span, WorkProgress* progress, unsigned threads,
                          Size threadsAfter) {
    return allWalk(buffer, start, end, pattern, sink, span, Threads{threads, threadsAfter}, progress);
}

FindAllEnd findAllInMappings(const EditBuffer& buffer, const SearchPattern& pattern, MatchSink& sink,
                             WorkProgress* progress) {
    return findAllInMappings(buffer, buffer.baseAddress, NOT_FOUND, pattern, sink, progress);
}

FindAllEnd findAllInMappings(const EditBuffer& buffer, Address start, Address end,
                             const SearchPattern& pattern, MatchSink& sink, WorkProgress* progress) {
    return findAllInMappings(BufferSnapshot(buffer), start, end, pattern, sink, progress);
}

FindAllEnd findAllInMappings(const BufferSnapshot& snapshot, Address start, Address end,
                             const SearchPattern& pattern, MatchSink& sink, WorkProgress* progress) {
    const EditBuffer& buffer = snapshot.buffer();
    const MemoryMap* map = snapshot.memoryMap();
    if (map == nullptr) {
        return findAllUpTo(buffer, start, end, pattern, sink, progress);
    }
    for (const SearchStretch& stretch : map->searchStretchesFrom(start)) {
        if (stretch.address >= end) {
            break;
        }
        const FindAllEnd ended = findAllUpTo(buffer, std::max(start, stretch.address),
                                             std::min(end, stretch.end()), pattern, sink, progress);
        if (ended.cancelled) {
            return ended;
        }
    }
    return {};
}

} // namespace tav
