#include "input/span_race.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tav {

namespace {

constexpr std::uint64_t NO_SPAN = std::numeric_limits<std::uint64_t>::max();

// What the threads share: the next span to take, the first span that was not
// whole, and the earliest find so far.
struct Race {
    Race(Address start, Address stop, Size spanSize, Size behind, WorkProgress* work,
         const SpanLooker& looker)
        : from(start), end(stop), span(spanSize), lookBehind(behind), progress(work), look(looker) {}

    const Address from;
    const Address end;
    const Size span;
    const Size lookBehind;
    WorkProgress* const progress;
    const SpanLooker& look;

    std::atomic<std::uint64_t> nextSpan{0};
    std::atomic<std::uint64_t> firstBroken{NO_SPAN};
    std::atomic<Address> best{NOT_FOUND};
    std::atomic<bool> stopped{false};
    std::mutex failureMutex;
    std::exception_ptr failure; // written under failureMutex
    bool cancelled = false;     // written under failureMutex
};

void lowerTo(std::atomic<std::uint64_t>& value, std::uint64_t candidate) {
    std::uint64_t current = value.load(std::memory_order_acquire);
    while (candidate < current &&
           !value.compare_exchange_weak(current, candidate, std::memory_order_acq_rel)) {
    }
}

void stop(Race& race, bool cancelled, std::exception_ptr failure) {
    const std::lock_guard lock(race.failureMutex);
    race.cancelled = race.cancelled || cancelled;
    if (failure && !race.failure) {
        race.failure = std::move(failure);
    }
    race.stopped.store(true, std::memory_order_release);
}

// Takes spans in order until the spans taken can no longer hold a find
// before the earliest one, a span is not whole, or the race stops.
void run(Race& race, unsigned worker) {
    try {
        for (;;) {
            const std::uint64_t index = race.nextSpan.fetch_add(1, std::memory_order_relaxed);
            if (index >= race.firstBroken.load(std::memory_order_acquire) ||
                race.stopped.load(std::memory_order_acquire)) {
                return;
            }
            // Past the end, or the span the end cuts short: not whole.
            if (index >= (race.end - race.from) / race.span) {
                lowerTo(race.firstBroken, index);
                return;
            }
            const Address start = race.from + index * race.span;
            const Address reach = start - std::min<Size>(start, race.lookBehind);
            if (race.best.load(std::memory_order_acquire) < reach) {
                return; // nothing here can come before it
            }
            const SpanLook seen = race.look(worker, index, start);
            if (!seen.whole) {
                lowerTo(race.firstBroken, index);
                return;
            }
            if (!advanceProgress(race.progress, race.span)) {
                stop(race, true, nullptr);
                return;
            }
            if (seen.found != NOT_FOUND) {
                lowerTo(race.best, seen.found);
            }
        }
    } catch (...) {
        stop(race, false, std::current_exception());
    }
}

} // namespace

ParallelFind raceThroughSpans(Address from, Address end, Size span, Size lookBehind, unsigned threads,
                              WorkProgress* progress, const SpanLooker& look) {
    ParallelFind result;
    result.resume = from;
    if (threads < 2 || span == 0 || from >= end) {
        return result;
    }
    Race race(from, end, span, lookBehind, progress, look);
    std::vector<std::thread> helpers;
    for (unsigned worker = 1; worker < threads; ++worker) {
        // A thread the system refuses (system_error) or one whose room runs
        // out (bad_alloc) means fewer threads, with the same answer; the
        // exception must not leave with threads running, which would end
        // the program.
        try {
            helpers.emplace_back(run, std::ref(race), worker);
        } catch (const std::exception&) {
            break;
        }
    }
    run(race, 0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (race.failure) {
        std::rethrow_exception(race.failure);
    }
    if (race.cancelled) {
        result.cancelled = true;
        return result;
    }
    // A find counts when every span before it was whole. Spans past the first
    // broken one may have been looked at meanwhile; what they found lies past
    // that span's start. No broken span (every thread stopped at a find), or
    // one past the last span within end: resume at end.
    const std::uint64_t broken = race.firstBroken.load(std::memory_order_acquire);
    const Address resume = broken > (end - from) / span ? end : from + broken * span;
    const Address best = race.best.load(std::memory_order_acquire);
    if (best != NOT_FOUND && best < resume) {
        result.found = best;
        return result;
    }
    result.resume = resume;
    return result;
}

} // namespace tav
