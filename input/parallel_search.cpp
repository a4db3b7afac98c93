#include "input/parallel_search.h"

#include "core/edit_buffer.h"
#include "input/block_search.h"
#include "input/input_parser.h"
#include "input/search.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace tav {

namespace {

constexpr std::uint64_t NO_SPAN = std::numeric_limits<std::uint64_t>::max();
constexpr Size PAGE = 4096;

// Room for one window: a page-aligned span with the bytes before it in front
// (the kernel copies a file's pages fastest into page-aligned memory).
class Window {
public:
    explicit Window(Size span) : storage_(static_cast<std::size_t>(patternCapacity + span + PAGE)) {
        const auto place = reinterpret_cast<std::uintptr_t>(storage_.data() + patternCapacity);
        span_ = storage_.data() + patternCapacity + (PAGE - place % PAGE) % PAGE;
    }
    [[nodiscard]] Byte* span() const { return span_; }

private:
    std::vector<Byte> storage_;
    Byte* span_ = nullptr;
};

// What is asked: spans of span bytes from `from`, up to end, after the
// carried bytes.
struct Question {
    const EditBuffer& buffer;
    Address from;
    Address end;
    const Byte* carried;
    Size carriedCount;
    const Byte* pattern;
    Size length;
    Size span;
    WorkProgress* progress;
};

// What the threads share: the question, the next span to take, the first span
// that was not whole, and the leftmost occurrence so far.
struct Search {
    explicit Search(const Question& asked) : question(asked) {}

    const Question question;
    std::atomic<std::uint64_t> nextSpan{0};
    std::atomic<std::uint64_t> firstBroken{NO_SPAN};
    std::atomic<Address> best{NOT_FOUND};
    std::atomic<bool> stopped{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    bool cancelled = false; // written under failureMutex
};

// The bytes a read at address may take: up to length, and none at or past end.
[[nodiscard]] Size lengthBefore(Address address, Address end, Size length) {
    return address < end ? std::min(length, end - address) : 0;
}

void lowerTo(std::atomic<std::uint64_t>& value, std::uint64_t candidate) {
    std::uint64_t current = value.load(std::memory_order_acquire);
    while (candidate < current &&
           !value.compare_exchange_weak(current, candidate, std::memory_order_acq_rel)) {
    }
}

void stop(Search& search, bool cancelled, std::exception_ptr failure) {
    const std::lock_guard lock(search.failureMutex);
    search.cancelled = search.cancelled || cancelled;
    if (failure && !search.failure) {
        search.failure = std::move(failure);
    }
    search.stopped.store(true, std::memory_order_release);
}

// Takes spans in order, each read into room (a page-aligned span with room
// for the bytes before it), until the spans taken can no longer hold an occurrence
// before the best one, a span is not whole, or the search stops.
void searchSpans(Search& search, Byte* room) {
    const Question& asked = search.question;
    const Size before = asked.length - 1;
    BlockScanBudget budget;
    try {
        for (;;) {
            const std::uint64_t index = search.nextSpan.fetch_add(1, std::memory_order_relaxed);
            if (index >= search.firstBroken.load(std::memory_order_acquire) ||
                search.stopped.load(std::memory_order_acquire)) {
                return;
            }
            if (index > (asked.end - asked.from) / asked.span) {
                lowerTo(search.firstBroken, index); // past the end
                return;
            }
            const Address start = asked.from + index * asked.span;
            const Size prefix = index == 0 ? asked.carriedCount : before;
            const Address windowStart = start - prefix;
            if (search.best.load(std::memory_order_acquire) < windowStart) {
                return; // nothing here can come before it
            }
            if (lengthBefore(start, asked.end, asked.span) < asked.span) {
                lowerTo(search.firstBroken, index);
                return;
            }
            // The first span follows the bytes the walk carried; the others
            // read the bytes before them again with them.
            const Address readStart = index == 0 ? start : windowStart;
            const Size readLength = index == 0 ? asked.span : prefix + asked.span;
            Byte* const readInto = index == 0 ? room : room - prefix;
            if (asked.buffer.readSpan(readStart, readLength, readInto, PATTERN_CHUNK_SIZE).solid <
                readLength) {
                lowerTo(search.firstBroken, index);
                return;
            }
            if (index == 0 && prefix > 0) {
                std::memcpy(room - prefix, asked.carried, prefix);
            }
            if (!advanceProgress(asked.progress, asked.span)) {
                stop(search, true, nullptr);
                return;
            }
            const Size size = prefix + asked.span;
            const std::size_t offset = findInBlock(room - prefix, size, asked.pattern, asked.length, budget);
            if (offset < size) {
                lowerTo(search.best, windowStart + offset);
            }
        }
    } catch (...) {
        stop(search, false, std::current_exception());
    }
}

} // namespace

ParallelFind findPatternInParallel(const EditBuffer& buffer, Address from, Address end, const Byte* carried,
                                   Size carriedCount, const Byte* pattern, Size length, Size span,
                                   unsigned threads, WorkProgress* progress) {
    ParallelFind result;
    result.resume = from;
    if (threads < 2 || length == 0 || length > patternCapacity || carriedCount >= length ||
        span < PATTERN_CHUNK_SIZE || from >= end) {
        return result;
    }
    std::vector<Window> windows;
    try {
        windows.reserve(threads);
        for (unsigned thread = 0; thread < threads; ++thread) {
            windows.emplace_back(span);
        }
    } catch (const std::bad_alloc&) {
        return result; // the walk goes on alone
    }

    Search search(Question{buffer, from, end, carried, carriedCount, pattern, length, span, progress});
    std::vector<std::thread> helpers;
    for (unsigned thread = 1; thread < threads; ++thread) {
        try {
            helpers.emplace_back(searchSpans, std::ref(search), windows[thread].span());
        } catch (const std::system_error&) {
            break; // fewer threads: the answer is the same
        }
    }
    searchSpans(search, windows[0].span());
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (search.failure) {
        std::rethrow_exception(search.failure);
    }
    if (search.cancelled) {
        result.cancelled = true;
        return result;
    }
    // An occurrence counts when every span before it was whole: spans past
    // the first broken one may have been searched meanwhile, and what they
    // found starts after that span's start.
    const std::uint64_t broken = search.firstBroken.load(std::memory_order_acquire);
    const Address resume = broken == NO_SPAN              ? end
                           : broken > (end - from) / span ? end
                                                          : from + broken * span;
    const Address best = search.best.load(std::memory_order_acquire);
    if (best != NOT_FOUND && best < resume) {
        result.found = best;
        return result;
    }
    result.resume = resume;
    return result;
}

} // namespace tav
