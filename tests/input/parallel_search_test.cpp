#include "input/parallel_search.h"

#include "core/edit_buffer.h"
#include "input/search.h"
#include "tests/support/memory_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;

constexpr Size SPAN = PATTERN_CHUNK_SIZE;
const Bytes PATTERN{'N', 'E', 'E', 'D', 'L', 'E'};

// Buffers built from patches alone over memory with nothing mapped, as a
// process's is: each stretch is filled with 'x' and may hold the pattern at
// some offsets. Where no stretch lies the buffer holds nothing, so a span
// there is not whole.
struct Stretch {
    Address address;
    Size length;
    std::vector<Size> patternAt;
};

void build(EditBuffer& buffer, const std::vector<Stretch>& stretches) {
    ASSERT_TRUE(
        buffer.open({std::make_unique<test::MemorySource>(Bytes{}, SourceKind::Process), {}}, "memory"));
    for (const Stretch& stretch : stretches) {
        Bytes bytes(stretch.length, 'x');
        for (const Size at : stretch.patternAt) {
            std::copy(PATTERN.begin(), PATTERN.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        ASSERT_TRUE(buffer.addPatch(stretch.address, bytes.size(), bytes.data()));
    }
}

// Runs a race twenty times, its threads meeting the spans in another order
// each time, and holds every answer to found (or, with nothing found, to
// where the walk must go on).
template <typename Race> void expectEveryTime(Race race, Address found, Address resume) {
    for (int repeat = 0; repeat < 20; ++repeat) {
        const ParallelFind result = race();
        ASSERT_FALSE(result.cancelled);
        ASSERT_EQ(result.found, found) << "repeat " << repeat;
        if (found == NOT_FOUND) {
            ASSERT_EQ(result.resume, resume) << "repeat " << repeat;
        }
    }
}

// Four threads take the first spans at once, so spans past one that is not
// whole are read and scanned before that one is known; nothing they find
// may count, and the walk must take over at the span that was not whole.
TEST(ParallelSearch, FindsTheLeftmostInWholeSpansAndHandsTheRestBack) {
    struct Case {
        const char* name;
        std::vector<Stretch> stretches;
        Address found;
        Address resume; // with nothing found
    };
    const Case cases[] = {
        {"leftmost of two, in different spans",
         {{0, 6 * SPAN, {4 * SPAN + 7, 2 * SPAN + 100}}},
         2 * SPAN + 100,
         0},
        {"across a span boundary", {{0, 6 * SPAN, {3 * SPAN - 2}}}, 3 * SPAN - 2, 0},
        {"in the first span, after the carried bytes", {{0, 6 * SPAN, {0}}}, 0, 0},
        {"none: the walk takes over at the end of the whole spans",
         {{0, 3 * SPAN + 10, {}}},
         NOT_FOUND,
         3 * SPAN},
        {"first span not whole: what lies beyond is not looked at",
         {{0, SPAN / 2, {}}, {2 * SPAN, 4 * SPAN, {SPAN + 5}}},
         NOT_FOUND,
         0},
        {"a span not whole after many whole ones, while the threads race past it",
         {{0, 6 * SPAN, {}}, {6 * SPAN + 1, 4 * SPAN, {SPAN}}},
         NOT_FOUND,
         6 * SPAN},
        {"a span not whole between two stretches",
         {{0, 2 * SPAN, {}}, {2 * SPAN + 1, 4 * SPAN, {2 * SPAN}}},
         NOT_FOUND,
         2 * SPAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEveryTime(
            [&c] {
                EditBuffer buffer;
                build(buffer, c.stretches);
                return findPatternInParallel(buffer, 0, NOT_FOUND, nullptr, 0, PATTERN.data(), PATTERN.size(),
                                             SPAN, 4, nullptr);
            },
            c.found, c.resume);
    }
}

// Two buffers alike but for the stated bytes: the first difference in the
// spans both hold whole counts, one beyond a span either lacks does not.
TEST(ParallelSearch, TheFirstDifferenceInWholeSpansCountsAndNoneBeyond) {
    struct Case {
        const char* name;
        std::vector<Stretch> upper;
        std::vector<Stretch> lower;
        Address found;
        Address resume; // with nothing found
    };
    const Case cases[] = {
        {"a difference in a late span",
         {{0, 6 * SPAN, {}}},
         {{0, 6 * SPAN, {4 * SPAN + 3}}},
         4 * SPAN + 3,
         0},
        {"the earlier of two", {{0, 6 * SPAN, {5 * SPAN}}}, {{0, 6 * SPAN, {SPAN + 9}}}, SPAN + 9, 0},
        {"none: the walk takes over where the lower buffer ends",
         {{0, 6 * SPAN, {}}},
         {{0, 3 * SPAN + 1, {}}},
         NOT_FOUND,
         3 * SPAN},
        {"a span the lower buffer lacks a byte of, then a difference",
         {{0, 8 * SPAN, {}}},
         {{0, 5 * SPAN, {}}, {5 * SPAN + 1, 3 * SPAN - 1, {SPAN}}},
         NOT_FOUND,
         5 * SPAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectEveryTime(
            [&c] {
                EditBuffer upper;
                EditBuffer lower;
                build(upper, c.upper);
                build(lower, c.lower);
                return findDifferenceInParallel(upper, lower, 0, NOT_FOUND, SPAN, 4, nullptr);
            },
            c.found, c.resume);
    }
}

TEST(ParallelSearch, TheCarriedBytesCompleteAnOccurrenceAtTheStart) {
    EditBuffer buffer;
    build(buffer, {{0, 4 * SPAN, {}}});
    Bytes start(3 * SPAN, 'x');
    start[0] = 'L';
    start[1] = 'E';
    ASSERT_TRUE(buffer.addPatch(SPAN, start.size(), start.data()));
    // The walk read up to SPAN and carries "NEED" from before it.
    const Bytes carried{'N', 'E', 'E', 'D'};
    const ParallelFind result = findPatternInParallel(buffer, SPAN, NOT_FOUND, carried.data(), carried.size(),
                                                      PATTERN.data(), PATTERN.size(), SPAN, 3, nullptr);
    EXPECT_EQ(result.found, SPAN - 4);
}

TEST(ParallelSearch, ACancelledSearchSaysSoAndFindsNothing) {
    EditBuffer buffer;
    build(buffer, {{0, 8 * SPAN, {7 * SPAN}}});
    WorkProgress progress;
    progress.cancel();
    const ParallelFind result = findPatternInParallel(buffer, 0, NOT_FOUND, nullptr, 0, PATTERN.data(),
                                                      PATTERN.size(), SPAN, 4, &progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.found, NOT_FOUND);
}

TEST(ParallelSearch, OneThreadLeavesTheSearchToTheWalk) {
    EditBuffer buffer;
    build(buffer, {{0, 4 * SPAN, {SPAN}}});
    const ParallelFind result = findPatternInParallel(buffer, 0, NOT_FOUND, nullptr, 0, PATTERN.data(),
                                                      PATTERN.size(), SPAN, 1, nullptr);
    EXPECT_EQ(result.found, NOT_FOUND);
    EXPECT_EQ(result.resume, 0U);
}

} // namespace
} // namespace tav
