#include "input/parallel_search.h"

#include "core/edit_buffer.h"
#include "input/block_search.h"
#include "input/input_parser.h"
#include "input/search.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace tav {

namespace {

constexpr Size PAGE = 4096;

// Room for one span, page-aligned (the kernel copies a file's pages fastest
// into page-aligned memory), with room bytes before it.
class Window {
public:
    Window(Size span, Size room) : storage_(static_cast<std::size_t>(room + span + PAGE)) {
        const auto place = reinterpret_cast<std::uintptr_t>(storage_.data() + room);
        span_ = storage_.data() + room + (PAGE - place % PAGE) % PAGE;
    }
    [[nodiscard]] Byte* span() const { return span_; }

private:
    std::vector<Byte> storage_;
    Byte* span_ = nullptr;
};

// count windows, or none without the memory for them.
std::vector<Window> windowsFor(unsigned count, Size span, Size room) {
    std::vector<Window> windows;
    try {
        windows.reserve(count);
        for (unsigned window = 0; window < count; ++window) {
            windows.emplace_back(span, room);
        }
    } catch (const std::bad_alloc&) {
        windows.clear();
    }
    return windows;
}

} // namespace

ParallelFind findPatternInParallel(const EditBuffer& buffer, Address from, Address end, const Byte* carried,
                                   Size carriedCount, const Byte* pattern, Size length, Size span,
                                   unsigned threads, WorkProgress* progress) {
    ParallelFind alone;
    alone.resume = from;
    if (threads < 2 || length == 0 || length > patternCapacity || carriedCount >= length ||
        span < PATTERN_CHUNK_SIZE) {
        return alone;
    }
    std::vector<Window> windows = windowsFor(threads, span, patternCapacity);
    std::vector<BlockScanBudget> budgets(threads);
    if (windows.empty()) {
        return alone; // the walk goes on by itself
    }
    const Size before = length - 1;
    return raceThroughSpans(
        from, end, span, before, threads, progress, [&](unsigned worker, std::uint64_t index, Address start) {
            // The first span follows the bytes the walk carried; the others read
            // the bytes before them again with them.
            Byte* const room = windows[worker].span();
            const Size prefix = index == 0 ? carriedCount : before;
            const Address readStart = index == 0 ? start : start - prefix;
            const Size readLength = index == 0 ? span : prefix + span;
            if (buffer.readSpan(readStart, readLength, room - (readLength - span), PATTERN_CHUNK_SIZE).solid <
                readLength) {
                return SpanLook{false, NOT_FOUND};
            }
            if (index == 0 && prefix > 0) {
                std::memcpy(room - prefix, carried, prefix);
            }
            const Size size = prefix + span;
            const std::size_t offset = findInBlock(room - prefix, size, pattern, length, budgets[worker]);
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
    std::vector<Window> upperWindows = windowsFor(threads, span, 0);
    std::vector<Window> lowerWindows = windowsFor(threads, span, 0);
    if (upperWindows.empty() || lowerWindows.empty()) {
        return alone;
    }
    return raceThroughSpans(from, end, span, 0, threads, progress,
                            [&](unsigned worker, std::uint64_t, Address start) {
                                Byte* const upperSpan = upperWindows[worker].span();
                                Byte* const lowerSpan = lowerWindows[worker].span();
                                if (upper.readSpan(start, span, upperSpan, span).solid < span ||
                                    lower.readSpan(start, span, lowerSpan, span).solid < span) {
                                    return SpanLook{false, NOT_FOUND};
                                }
                                const Size same = commonPrefixLength(upperSpan, lowerSpan, span);
                                return SpanLook{true, same < span ? start + same : NOT_FOUND};
                            });
}

} // namespace tav
