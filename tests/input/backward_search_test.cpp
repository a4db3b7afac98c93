// Find previous: the backward searches against a plain backward walk, and
// the cases that matter at chunk boundaries, the data's ends and the base.
#include "input/backward_search.h"

#include "core/edit_buffer.h"
#include "tests/support/plain_search.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;
// Sizes and addresses below are written in chunks, so the cases stay on the boundaries if the
// chunk size changes.
constexpr Size K = BACKWARD_CHUNK_SIZE;

// The folder belongs to the fixture and the buffers are locals of each test, so the files outlast
// the buffers opened on them.
class BackwardSearchTest : public testing::Test {
protected:
    // Each call writes a file under a new number, so two buffers in one test never share a path.
    void openWith(EditBuffer& buffer, const Bytes& data) {
        const std::string path = folder_.writeFile("data" + std::to_string(fileNumber_++), data);
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
    }
    // Gives 0 to limit - 1, and 0 for a limit of 0, where the modulo would divide by zero. Callers
    // that need at least one add it themselves, as in 1 + below(300).
    [[nodiscard]] Size below(Size limit) { return limit == 0 ? 0 : random_() % limit; }
    // An alphabet of 2 gives only the bytes 0 and 1, which makes chance matches and near misses
    // frequent; 256 covers every byte value.
    [[nodiscard]] Bytes randomBytes(Size count, unsigned alphabet) {
        Bytes bytes(count);
        for (Byte& byte : bytes) {
            byte = static_cast<Byte>(random_() % alphabet);
        }
        return bytes;
    }

    // The fixed seed gives each test the same draws on every run, so a reported round can be
    // repeated. A draw added in the middle changes all the rounds after it.
    std::mt19937_64 random_{20261222};

private:
    test::TemporaryFolder folder_;
    int fileNumber_ = 0;
};

TEST_F(BackwardSearchTest, FindPatternBeforeCases) {
    const Bytes ABC{'A', 'B', 'C'};
    struct Case {
        const char* name;
        Size size;
        std::vector<Address> places; // where ABC is written into zeros
        // Limits where a match may begin, not where it ends: with before 51, the match on bytes 50
        // to 52 counts.
        Address before;
        Address found;
    };
    // With before at 3 * K, a match at 2 * K - 1 has its A in the last byte of one chunk and B and
    // C in the chunk above, so neither chunk alone holds it.
    const Case cases[] = {
        {"the nearest of two", 100, {10, 50}, 60, 50},
        {"one that begins just before the start reaches past it", 100, {10, 50}, 51, 50},
        {"one at the start is not before it", 100, {10, 50}, 50, 10},
        {"the first byte", 100, {0}, 1, 0},
        {"none", 100, {}, 100, NOT_FOUND},
        {"none before address 0", 100, {0}, 0, NOT_FOUND},
        {"cut off by the data's end", 100, {98}, 100, NOT_FOUND},
        {"across a chunk boundary", 3 * K, {2 * K - 1}, 3 * K, 2 * K - 1},
        {"across the boundary below the start", 3 * K, {K - 2}, 2 * K + 5, K - 2},
        {"far below the start", 3 * K, {3}, 3 * K, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data(c.size, 0);
        for (const Address at : c.places) {
            // The second condition cuts the pattern at the data's end: at 98 of 100 bytes only A
            // and B are written, which must not count as a match.
            for (Size index = 0; index < ABC.size() && at + index < data.size(); ++index) {
                data[at + index] = ABC[index];
            }
        }
        EditBuffer buffer;
        openWith(buffer, data);
        EXPECT_EQ(findPatternBefore(buffer, c.before, ABC.data(), ABC.size()), c.found);
    }
}

TEST_F(BackwardSearchTest, TheBaseIsTheLowerEnd) {
    EditBuffer buffer;
    openWith(buffer, Bytes{'A', 'B', 'C', 0, 'A', 'B', 'C', 0});
    // Of the matches at 0 and 4, only the second begins at or above the base. The last search
    // starts below the base, so it has nothing to look at.
    buffer.baseAddress = 2;
    const Bytes ABC{'A', 'B', 'C'};
    EXPECT_EQ(findPatternBefore(buffer, 8, ABC.data(), 3), 4U);
    EXPECT_EQ(findPatternBefore(buffer, 4, ABC.data(), 3), NOT_FOUND) << "the one at 0 lies below the base";
    EXPECT_EQ(findPatternBefore(buffer, 1, ABC.data(), 3), NOT_FOUND);
}

TEST_F(BackwardSearchTest, FindDifferenceBeforeCases) {
    EditBuffer upper;
    EditBuffer lower;
    Bytes upperData(3 * K, 7);
    Bytes lowerData(2 * K + 10, 7);
    // The two differing bytes lie in different chunks, and from 2 * K + 10 on only the upper
    // buffer has data. Lowering before step by step uncovers the tail, then K + 3, then 5.
    lowerData[5] = 8;
    lowerData[K + 3] = 8;
    openWith(upper, upperData);
    openWith(lower, lowerData);
    struct Case {
        const char* name;
        Address before;
        Address found;
    };
    const Case cases[] = {
        {"where only the upper has data, the highest first", 3 * K, 3 * K - 1},
        {"the first byte the lower lacks", 2 * K + 11, 2 * K + 10},
        {"a differing byte in the chunk below", 2 * K + 10, K + 3},
        {"a differing byte far below", K + 3, 5},
        {"none below", 5, NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findDifferenceBefore(upper, lower, c.before), c.found);
        // Swapping the buffers must not change the answer, so the longer one is tried on both
        // sides.
        EXPECT_EQ(findDifferenceBefore(lower, upper, c.before), c.found);
    }
}

TEST_F(BackwardSearchTest, ProgressCountsTheBytesAndACancelStops) {
    EditBuffer buffer;
    openWith(buffer, Bytes(3 * K, 0));
    const Bytes pattern{1};
    WorkProgress progress;
    // The byte 1 is not in the zeros, so the search walks down to address 0 and has to count all 3
    // * K bytes.
    EXPECT_EQ(findPatternBefore(buffer, 3 * K, pattern.data(), 1, &progress), NOT_FOUND);
    EXPECT_EQ(progress.done(), 3 * K);
    WorkProgress cancelled;
    cancelled.cancel();
    // A buffer never differs from itself, so NOT_FOUND alone would prove nothing; the count of K
    // shows that the walk stopped early.
    EXPECT_EQ(findDifferenceBefore(buffer, buffer, 3 * K, &cancelled), NOT_FOUND);
    EXPECT_EQ(cancelled.done(), K) << "the chunk in hand, then the stop";
}

TEST_F(BackwardSearchTest, FindPatternBeforeMatchesThePlainWalk) {
    for (int round = 0; round < 400; ++round) {
        const unsigned alphabet = round % 3 == 0 ? 2 : (round % 3 == 1 ? 3 : 256);
        const Bytes data = randomBytes(below(3 * K), alphabet);
        // Every fifth round uses the longest pattern allowed; the others draw 1 to 6 bytes in even
        // rounds and up to the full capacity in odd ones.
        const Size length =
            round % 5 == 0 ? patternCapacity : 1 + below(round % 2 == 0 ? 6 : patternCapacity);
        Bytes pattern = randomBytes(length, alphabet);
        EditBuffer buffer;
        openWith(buffer, data);
        // Patches over the data and past its end, some of them the pattern.
        for (Size patches = below(4); patches > 0; --patches) {
            const Bytes bytes = random_() % 2 == 0 ? pattern : randomBytes(1 + below(300), alphabet);
            // The highest offset is data.size() + 2 * length, so a patch can also begin beyond the
            // file's end and leave a gap before it.
            ASSERT_TRUE(buffer.addPatch(below(data.size() + 2 * length + 1), bytes.size(), bytes.data()));
        }
        // Uses the buffer's size after patching, not the file's. The draw reaches buffer.size + 1,
        // one address beyond the end.
        const Address before = random_() % 3 == 0 ? buffer.size : below(buffer.size + 2);
        ASSERT_EQ(findPatternBefore(buffer, before, pattern.data(), pattern.size()),
                  test::plainFindPatternBefore(buffer, before, pattern))
            << "round " << round << ", size " << buffer.size << ", pattern " << length << ", before "
            << before;
    }
}

TEST_F(BackwardSearchTest, FindDifferenceBeforeMatchesThePlainWalk) {
    for (int round = 0; round < 400; ++round) {
        const Bytes upperData = randomBytes(below(3 * K), 2);
        Bytes lowerData = upperData;
        // Half the rounds give the lower buffer another length, cutting it or filling it up with
        // zeros.
        lowerData.resize(random_() % 2 == 0 ? upperData.size() : below(3 * K), 0);
        // Few differences, so that most searches cross chunks.
        for (Size changes = below(3); changes > 0 && !lowerData.empty(); --changes) {
            // Flipping the lowest bit turns 0 into 1 and back, so two changes at the same place
            // cancel out.
            lowerData[below(lowerData.size())] ^= 1;
        }
        EditBuffer upper;
        EditBuffer lower;
        openWith(upper, upperData);
        openWith(lower, lowerData);
        if (random_() % 2 == 0) {
            const Bytes patch = randomBytes(1 + below(100), 2);
            ASSERT_TRUE(upper.addPatch(below(upperData.size() + 200), patch.size(), patch.data()));
        }
        // Measured on the longer buffer, so searches also begin where only one of the two has
        // data.
        const Address before = below(std::max(upper.size, lower.size) + 2);
        ASSERT_EQ(findDifferenceBefore(upper, lower, before),
                  test::plainFindDifferenceBefore(upper, lower, before))
            << "round " << round << ", sizes " << upper.size << " " << lower.size << ", before " << before;
    }
}

} // namespace
} // namespace tav
