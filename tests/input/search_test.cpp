#include "input/search.h"

#include "core/edit_buffer.h"
#include "input/backward_search.h"
#include "tests/support/plain_search.h"
#include "tests/support/placed_bytes.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tav {
namespace {

using test::plainFindDifference;
using test::plainFindPattern;

using test::Piece;
using test::zerosWith;
using Bytes = std::vector<Byte>;

constexpr Address K = PATTERN_CHUNK_SIZE;
constexpr Address D = DIFFERENCE_CHUNK_SIZE;

Bytes counting(std::size_t count, Byte first) {
    Bytes bytes(count);
    for (std::size_t index = 0; index < count; ++index) {
        bytes[index] = static_cast<Byte>(first + index);
    }
    return bytes;
}

const Bytes ABCD{0x41, 0x42, 0x43, 0x44};

class SearchTest : public testing::Test {
protected:
    // Opens data as the file source of buffer, then lays the patches over it.
    void openWith(EditBuffer& buffer, const Bytes& data, const std::vector<Piece>& patches = {}) {
        const std::string path = folder_.writeFile("data" + std::to_string(fileNumber_++), data);
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
        for (const Piece& patch : patches) {
            ASSERT_TRUE(buffer.addPatch(patch.address, patch.bytes.size(), patch.bytes.data()));
        }
    }

private:
    test::TemporaryFolder folder_;
    int fileNumber_ = 0;
};

TEST_F(SearchTest, FindPatternCases) {
    struct PatternCase {
        const char* name;
        Size fileSize; // zeros apart from the pieces
        std::vector<Piece> pieces;
        std::vector<Piece> patches;
        Bytes pattern;
        Address start;
        Address expected;
    };
    const Bytes threeA{0x41, 0x41, 0x41};
    const Bytes aaab{0x41, 0x41, 0x41, 0x42};
    const Bytes aab{0x41, 0x41, 0x42};
    const Bytes longPattern = counting(256, 1);
    const PatternCase cases[] = {
        {"at the start address", 100, {{10, ABCD}}, {}, ABCD, 10, 10},
        {"one byte before the start is not found", 100, {{10, ABCD}}, {}, ABCD, 11, NOT_FOUND},
        {"next occurrence after the start", 100, {{10, ABCD}, {50, ABCD}}, {}, ABCD, 11, 50},
        {"leftmost of two", 100, {{60, ABCD}, {20, ABCD}}, {}, ABCD, 0, 20},
        {"overlapping occurrences one by one", 3, {{0, threeA}}, {}, {0x41, 0x41}, 1, 1},
        {"straddles the first chunk boundary", 40000, {{K - 2, ABCD}}, {}, ABCD, 0, K - 2},
        {"straddles the second chunk boundary", 40000, {{2 * K - 1, ABCD}}, {}, ABCD, 0, 2 * K - 1},
        {"ends at the end of a chunk", 40000, {{K - 4, ABCD}}, {}, ABCD, 0, K - 4},
        {"begins the next chunk", 40000, {{K, ABCD}}, {}, ABCD, 0, K},
        {"boundary counted from the start address", 40000, {{100 + K - 2, ABCD}}, {}, ABCD, 100, 100 + K - 2},
        {"41 41 41 42 from two before the boundary", 40000, {{K - 2, aaab}}, {}, aab, 0, K - 1},
        {"41 41 41 42 from three before the boundary", 40000, {{K - 3, aaab}}, {}, aab, 0, K - 2},
        {"41 41 41 42 from one before the boundary", 40000, {{K - 1, aaab}}, {}, aab, 0, K},
        {"failed attempt three bytes back",
         40000,
         {{K - 3, {0x41, 0x41, 0x41, 0x41, 0x42}}},
         {},
         aaab,
         0,
         K - 2},
        {"partial match at the end of the data", 100, {{98, {0x41, 0x41}}}, {}, aab, 0, NOT_FOUND},
        {"partial match at the end of a chunk-sized file",
         K,
         {{K - 2, {0x41, 0x42}}},
         {},
         {0x41, 0x42, 0x43},
         0,
         NOT_FOUND},
        {"256-byte pattern across a boundary", 40000, {{K - 100, longPattern}}, {}, longPattern, 0, K - 100},
        {"256-byte pattern ending the data", K + 156, {{K - 100, longPattern}}, {}, longPattern, 0, K - 100},
        {"one-byte pattern", 40000, {{K + 5, {0x7F}}}, {}, {0x7F}, 0, K + 5},
        {"one-byte pattern at the last byte", 40000, {{39999, {0x7F}}}, {}, {0x7F}, 0, 39999},
        {"only in a patch", 40000, {}, {{20000, ABCD}}, ABCD, 0, 20000},
        {"patch hides the first occurrence",
         40000,
         {{100, ABCD}, {30000, ABCD}},
         {{101, {0x00}}},
         ABCD,
         0,
         30000},
        {"newer patch restores it", 40000, {{100, ABCD}}, {{101, {0x00}}, {101, {0x42}}}, ABCD, 0, 100},
        {"patch completes it across a boundary",
         40000,
         {{K - 2, {0x41, 0x42}}},
         {{K, {0x43, 0x44}}},
         ABCD,
         0,
         K - 2},
        {"patch past the end of the file", 100, {}, {{150, ABCD}}, ABCD, 0, 150},
        {"start past the end", 100, {{10, ABCD}}, {}, ABCD, 200, NOT_FOUND},
        {"empty file", 0, {}, {}, ABCD, 0, NOT_FOUND},
    };
    for (const PatternCase& row : cases) {
        SCOPED_TRACE(row.name);
        EditBuffer buffer;
        openWith(buffer, zerosWith(row.fileSize, row.pieces), row.patches);
        EXPECT_EQ(findPattern(buffer, row.start, row.pattern.data(), row.pattern.size()), row.expected);
        EXPECT_EQ(plainFindPattern(buffer, row.start, row.pattern), row.expected)
            << "the reference disagrees";
    }
}

TEST_F(SearchTest, FindPatternInABufferMadeOfPatches) {
    EditBuffer empty;
    EXPECT_EQ(findPattern(empty, 0, ABCD.data(), ABCD.size()), NOT_FOUND);

    EditBuffer fresh;
    const Bytes first = zerosWith(K, {{K - 1, {0x41}}});
    ASSERT_TRUE(fresh.addPatch(0, first.size(), first.data()));
    ASSERT_TRUE(fresh.addPatch(K, 3, ABCD.data() + 1));
    EXPECT_EQ(findPattern(fresh, 0, ABCD.data(), ABCD.size()), K - 1);
    EXPECT_EQ(findPattern(fresh, K, ABCD.data(), ABCD.size()), NOT_FOUND);
}

TEST_F(SearchTest, FindPatternTakesAnInputPattern) {
    EditBuffer buffer;
    openWith(buffer, zerosWith(100, {{40, {0x90, 0x90, 0x41}}}));
    EXPECT_EQ(findPattern(buffer, 0, parseInput(u"0x90 0x90 \"A\"")), 40u);
}

// A pattern far longer than a line of the input box, across span and chunk
// boundaries, after a copy whose last byte differs: the search compares it
// whole, forward, on threads and backward.
TEST_F(SearchTest, APatternLongerThanTheInputBoxIsComparedWhole) {
    const Bytes pattern = counting(3 * K + 5, 7);
    Bytes nearMiss = pattern;
    nearMiss.back() ^= 0xFF;
    const Address missAt = K - 100;
    const Address foundAt = 5 * K + 3;
    EditBuffer buffer;
    openWith(buffer, zerosWith(10 * K, {{missAt, nearMiss}, {foundAt, pattern}}));
    EXPECT_EQ(findPattern(buffer, 0, pattern.data(), pattern.size()), foundAt);
    EXPECT_EQ(findPatternInSpans(buffer, 0, pattern.data(), pattern.size(), K, nullptr, 3, 0), foundAt);
    EXPECT_EQ(findPatternBefore(buffer, 10 * K, pattern.data(), pattern.size()), foundAt);
    EXPECT_EQ(findPatternBefore(buffer, foundAt, pattern.data(), pattern.size()), NOT_FOUND);
    EXPECT_EQ(findPattern(buffer, foundAt + 1, pattern.data(), pattern.size()), NOT_FOUND);
}

TEST_F(SearchTest, ProgressCountsEveryByteEachSearchGoesThrough) {
    const Size size = 5 * K + 7;
    EditBuffer upper;
    EditBuffer lower;
    openWith(upper, zerosWith(size, {}));
    openWith(lower, zerosWith(size + 3, {}));

    WorkProgress patternProgress;
    EXPECT_EQ(findPattern(upper, 100, ABCD.data(), ABCD.size(), &patternProgress), NOT_FOUND);
    EXPECT_EQ(patternProgress.done(), size - 100);

    // The two agree up to the end of the shorter one, which is the answer;
    // the chunk that gives an answer is not counted.
    WorkProgress differenceProgress;
    EXPECT_EQ(findDifference(upper, lower, 0, &differenceProgress), size);
    EXPECT_EQ(differenceProgress.done(), 5 * K);
}

TEST_F(SearchTest, ACancelledSearchStopsAfterTheSpanInHand) {
    // Over files the searches go through 256 KiB (pattern) and 128 KiB
    // (difference) at a time.
    const Size size = 3 * PATTERN_FILE_SPAN;
    const Address far = 2 * PATTERN_FILE_SPAN + 5;
    EditBuffer upper;
    EditBuffer lower;
    openWith(upper, zerosWith(size, {{far, ABCD}, {10, {0x41}}}));
    openWith(lower, zerosWith(size, {{far, {0x99}}, {10, {0x41}}}));

    // The match two spans on is not reached; one in the first span is.
    WorkProgress cancelled;
    cancelled.cancel();
    EXPECT_EQ(findPattern(upper, 0, ABCD.data(), ABCD.size(), &cancelled), NOT_FOUND);
    EXPECT_EQ(cancelled.done(), PATTERN_FILE_SPAN);
    EXPECT_EQ(findPattern(upper, 0, ABCD.data(), 1, &cancelled), 10u);

    WorkProgress cancelledDifference;
    cancelledDifference.cancel();
    EXPECT_EQ(findDifference(lower, upper, 0, &cancelledDifference), NOT_FOUND);
    EXPECT_EQ(cancelledDifference.done(), DIFFERENCE_FILE_SPAN);
    EXPECT_EQ(findDifference(lower, upper, far - 5, &cancelledDifference), far);
}

TEST_F(SearchTest, FindDifferenceCases) {
    struct Side {
        Size fileSize; // zeros apart from the pieces; NOT_FOUND: no source at all
        std::vector<Piece> pieces{};
        std::vector<Piece> patches{};
    };
    struct DifferenceCase {
        const char* name;
        Side upper;
        Side lower;
        Address start;
        Address expected;
    };
    const DifferenceCase cases[] = {
        {"identical buffers", {20000}, {20000}, 0, NOT_FOUND},
        {"100 and 50 bytes that agree", {100}, {50}, 0, 50},
        {"50 and 100 bytes that agree", {50}, {100}, 0, 50},
        {"lengths differ past a chunk", {10000}, {9000}, 0, 9000},
        {"empty against non-empty", {0}, {100}, 0, 0},
        {"empty against non-empty from inside", {100}, {0}, 7, 7},
        {"no source against non-empty", {NOT_FOUND}, {100}, 3, 3},
        {"both empty", {0}, {0}, 0, NOT_FOUND},
        {"difference at the start", {100, {{5, {0xFF}}}}, {100}, 5, 5},
        {"difference before the start is passed", {100, {{5, {0xFF}}}}, {100}, 6, NOT_FOUND},
        {"difference after the start", {100, {{5, {0xFF}}}}, {100, {{90, {0xFF}}}}, 6, 90},
        {"last byte of the first chunk", {20000, {{D - 1, {0x01}}}}, {20000}, 0, D - 1},
        {"first byte of the second chunk", {20000}, {20000, {{D, {0x01}}}}, 0, D},
        {"patch in one buffer only", {20000}, {20000, {}, {{9000, {0x01}}}}, 0, 9000},
        {"equal patches in both", {20000, {}, {{9000, {0x01}}}}, {20000, {}, {{9000, {0x01}}}}, 0, NOT_FOUND},
        {"patch undoes a difference", {20000, {{300, {0x01}}}}, {20000, {}, {{300, {0x01}}}}, 0, NOT_FOUND},
        {"patch past the end of one buffer", {100, {}, {{100, {0x00}}}}, {100}, 0, 100},
    };
    for (const DifferenceCase& row : cases) {
        SCOPED_TRACE(row.name);
        EditBuffer upper;
        EditBuffer lower;
        for (auto [buffer, side] : {std::pair{&upper, &row.upper}, std::pair{&lower, &row.lower}}) {
            if (side->fileSize == NOT_FOUND) {
                continue;
            }
            openWith(*buffer, zerosWith(side->fileSize, side->pieces), side->patches);
        }
        EXPECT_EQ(findDifference(upper, lower, row.start), row.expected);
        EXPECT_EQ(plainFindDifference(upper, lower, row.start), row.expected) << "the reference disagrees";
    }
}

// Random data, patterns, starts and patches, compared with the plain walk.
// Small alphabets give many partial matches; planted occurrences, near
// misses, occurrences cut by the end of the data and patches and fills (some
// past the end, with gaps on either side of a chunk) sit just across the
// boundaries counted from the start address, where the fast search keeps the
// tail of one span for the next. The searches read spans of the chunk size,
// of odd sizes a little larger, and of the size they use over a file; the
// plain walk reads the fixed chunks, and the answers must agree.
class SearchDifferentialTest : public SearchTest {
protected:
    std::mt19937_64 random_{20240611};

    Size below(Size limit) { return limit == 0 ? 0 : random_() % limit; }

    // A position in [0, size]: anywhere, within 300 bytes of a chunk
    // boundary, or where something reach bytes long straddles a boundary.
    Address position(Size size, Address origin, Size chunk, Size reach) {
        const Address boundary = origin + chunk * (1 + below(size / chunk + 1));
        Address at = 0;
        switch (random_() % 3) {
        case 0:
            at = below(size + 1);
            break;
        case 1:
            at = boundary + below(600) - std::min<Size>(300, boundary);
            break;
        default: {
            // So many bytes of it lie before the boundary; the extremes matter most.
            const std::array<Size, 7> before{1, 2, 3, reach - 1, reach, reach + 1, 1 + below(reach + 1)};
            at = boundary - std::min<Size>(boundary, before[random_() % before.size()]);
        }
        }
        return std::min<Address>(at, size);
    }

    Size interestingSize(Size chunk) {
        switch (random_() % 4) {
        case 0:
            return below(300);
        case 1:
            return chunk + below(600) - 300;
        case 2:
            return 2 * chunk + below(600) - 300;
        default:
            return below(3 * chunk);
        }
    }

    Bytes randomBytes(Size count, unsigned alphabet) {
        Bytes bytes(count);
        for (Byte& value : bytes) {
            value = static_cast<Byte>(alphabet == 256 ? random_() : 0x41 + random_() % alphabet);
        }
        return bytes;
    }

    static void place(Bytes& data, Address at, const Bytes& bytes) {
        for (Size index = 0; index < bytes.size() && at + index < data.size(); ++index) {
            data[at + index] = bytes[index];
        }
    }

    // Opens data as a file or, now and then, builds it from one patch on a
    // buffer without a source; then adds a few patches, some of them copies of
    // extra, some past the end of the data.
    void build(EditBuffer& buffer, const Bytes& data, unsigned alphabet, const Bytes& extra, Address origin,
               Size chunk) {
        if (random_() % 4 == 0) {
            if (!data.empty()) {
                ASSERT_TRUE(buffer.addPatch(0, data.size(), data.data()));
            }
        } else {
            openWith(buffer, data);
        }
        for (Size patches = below(4); patches > 0; --patches) {
            const Bytes bytes = random_() % 2 == 0 ? extra : randomBytes(1 + below(300), alphabet);
            const Size length = random_() % 3 == 0 ? bytes.size() * (1 + below(3)) + below(2) : bytes.size();
            const Address at = random_() % 3 == 0 ? data.size() + below(2 * chunk)
                                                  : position(data.size(), origin, chunk, length);
            if (length == bytes.size()) {
                ASSERT_TRUE(buffer.addPatch(at, bytes.size(), bytes.data()));
            } else {
                ASSERT_TRUE(buffer.addFill(at, length, bytes.data(), bytes.size()));
            }
        }
    }

    // Builds upper from upperData and lower from lowerData with up to two
    // bytes flipped near the boundaries, both with the same few patches.
    void buildDifferingPair(EditBuffer& upper, EditBuffer& lower, const Bytes& upperData, Bytes lowerData,
                            unsigned alphabet, Address start, Size boundary) {
        for (Size changes = below(3); changes > 0 && !lowerData.empty(); --changes) {
            lowerData[position(lowerData.size() - 1, start, boundary, 1)] ^= 0x01;
        }
        const Bytes patch = randomBytes(1 + below(20), alphabet);
        build(upper, upperData, alphabet, patch, start, boundary);
        build(lower, lowerData, alphabet, patch, start, boundary);
    }

    // The span a search reads in, and the boundaries data and positions are
    // chosen around: the chunk itself, a span a little larger (boundaries
    // at the span), or the span of a file search (boundaries at the chunk).
    struct Spans {
        Size span;
        Size boundary;
    };
    Spans spans(Size chunk, Size fileSpan) {
        switch (random_() % 3) {
        case 0:
            return {chunk, chunk};
        case 1: {
            const Size span = chunk + 1 + below(chunk);
            return {span, span};
        }
        default:
            return {fileSpan, chunk};
        }
    }
};

TEST_F(SearchDifferentialTest, FindPatternMatchesThePlainWalk) {
    for (int round = 0; round < 3000; ++round) {
        const auto [span, chunk] = spans(PATTERN_CHUNK_SIZE, PATTERN_FILE_SPAN);
        const unsigned alphabet = std::array<unsigned, 3>{2, 3, 256}[random_() % 3];
        Bytes data = randomBytes(interestingSize(chunk), alphabet);
        Size length = 0;
        switch (random_() % 4) {
        case 0:
            length = 1;
            break;
        case 1:
            length = patternCapacity;
            break;
        case 2:
            length = 2 + below(7);
            break;
        default:
            length = 1 + below(patternCapacity);
        }
        const Address start = random_() % 3 == 0 ? 0 : below(data.size() + 2);
        Bytes pattern = randomBytes(length, alphabet);
        switch (random_() % 4) {
        case 0: // an occurrence
            place(data, position(data.size(), start, chunk, length), pattern);
            break;
        case 1: { // a long partial match: the pattern with its last byte changed
            Bytes nearMiss = pattern;
            nearMiss.back() = static_cast<Byte>(nearMiss.back() + 1);
            place(data, position(data.size(), start, chunk, length), nearMiss);
            place(data, position(data.size(), start, chunk, length), pattern);
            break;
        }
        case 2: // the data ends in the middle of an occurrence
            if (!data.empty()) {
                place(data, data.size() - 1 - below(std::min<Size>(length, data.size())), pattern);
            }
            break;
        default:
            break;
        }
        EditBuffer buffer;
        build(buffer, data, alphabet, pattern, start, chunk);
        const Address expected = plainFindPattern(buffer, start, pattern);
        const Address found = span == PATTERN_FILE_SPAN && buffer.isFile()
                                  ? findPattern(buffer, start, pattern.data(), pattern.size())
                                  : findPatternInSpans(buffer, start, pattern.data(), pattern.size(), span);
        ASSERT_EQ(found, expected) << "round " << round << ", span " << span << ", data " << data.size()
                                   << ", pattern " << length << ", start " << start << ", patches "
                                   << buffer.patches().count();
    }
}

// The same over data of many spans, searched on two to four threads from
// the first span on or from some way in: occurrences near span boundaries
// (where a thread rereads the bytes before its span), several of them (the
// leftmost must win whichever thread finds it), patches past the end (the
// spans there are not whole and the walk takes over), and whole spans of
// patch beyond a gap that ends the data (what a thread finds there is not in
// the data).
TEST_F(SearchDifferentialTest, FindPatternOnThreadsMatchesThePlainWalk) {
    for (int round = 0; round < 400; ++round) {
        const Size span = random_() % 2 == 0 ? PATTERN_CHUNK_SIZE : PATTERN_CHUNK_SIZE + 1 + below(999);
        const unsigned alphabet = std::array<unsigned, 3>{2, 4, 256}[random_() % 3];
        const Size spans = 1 + below(12);
        Bytes data =
            randomBytes(random_() % 2 == 0 ? spans * span + below(600) - std::min<Size>(300, spans * span)
                                           : below(spans * span),
                        alphabet);
        const Size length =
            std::array<Size, 4>{1, 2 + below(7), 1 + below(patternCapacity), patternCapacity}[random_() % 4];
        const Address start = random_() % 2 == 0 ? 0 : below(data.size() / 4 + 2);
        const Bytes pattern = randomBytes(length, alphabet);
        for (Size occurrences = below(4); occurrences > 0; --occurrences) {
            place(data, position(data.size(), start, span, length), pattern);
        }
        EditBuffer buffer;
        build(buffer, data, alphabet, pattern, start, span);
        if (random_() % 3 == 0) {
            // Whole spans of patch past the end, holding the pattern, after a
            // gap that ends the data (a chunk or more) or one that does not.
            Bytes far = randomBytes(2 * span + below(span), alphabet);
            place(far, below(far.size()), pattern);
            const Address gap =
                random_() % 2 == 0 ? PATTERN_CHUNK_SIZE + below(span) : below(PATTERN_CHUNK_SIZE);
            ASSERT_TRUE(buffer.addPatch(buffer.size + gap, far.size(), far.data()));
        }
        const auto threads = static_cast<unsigned>(2 + below(3));
        const Size after = random_() % 2 == 0 ? 0 : below(3 * span);
        ASSERT_EQ(
            findPatternInSpans(buffer, start, pattern.data(), pattern.size(), span, nullptr, threads, after),
            plainFindPattern(buffer, start, pattern))
            << "round " << round << ", span " << span << ", data " << data.size() << ", pattern " << length
            << ", start " << start << ", threads " << threads << " after " << after << ", patches "
            << buffer.patches().count();
    }
}

TEST_F(SearchDifferentialTest, FindDifferenceMatchesThePlainComparison) {
    for (int round = 0; round < 3000; ++round) {
        const auto [span, chunk] = spans(DIFFERENCE_CHUNK_SIZE, DIFFERENCE_FILE_SPAN);
        const unsigned alphabet = random_() % 2 == 0 ? 2 : 256;
        const Bytes upperData = randomBytes(interestingSize(chunk), alphabet);
        const Address start = random_() % 3 == 0 ? 0 : below(upperData.size() + 2);
        Bytes lowerData = upperData;
        if (random_() % 3 == 0) {
            lowerData.resize(interestingSize(chunk), 0x41);
        }
        EditBuffer upper;
        EditBuffer lower;
        const std::size_t lowerSize = lowerData.size();
        buildDifferingPair(upper, lower, upperData, std::move(lowerData), alphabet, start, chunk);
        const Address found = span == DIFFERENCE_FILE_SPAN && upper.isFile() && lower.isFile()
                                  ? findDifference(upper, lower, start)
                                  : findDifferenceInSpans(upper, lower, start, span);
        ASSERT_EQ(found, plainFindDifference(upper, lower, start))
            << "round " << round << ", span " << span << ", sizes " << upperData.size() << " and "
            << lowerSize << ", start " << start;
    }
}

// The difference search over data of many spans on two to four threads:
// changes near span boundaries, a lower buffer that ends early or runs on,
// patches past the end.
TEST_F(SearchDifferentialTest, FindDifferenceOnThreadsMatchesThePlainComparison) {
    for (int round = 0; round < 400; ++round) {
        const Size chunk = DIFFERENCE_CHUNK_SIZE;
        const Size span = random_() % 2 == 0 ? chunk : chunk + 1 + below(999);
        const unsigned alphabet = random_() % 2 == 0 ? 2 : 256;
        const Bytes upperData = randomBytes(below((2 + below(12)) * span), alphabet);
        const Address start = random_() % 2 == 0 ? 0 : below(upperData.size() / 4 + 2);
        Bytes lowerData = upperData;
        if (random_() % 4 == 0) {
            lowerData.resize(below(upperData.size() + 2 * span), 0x41);
        }
        EditBuffer upper;
        EditBuffer lower;
        const std::size_t lowerSize = lowerData.size();
        buildDifferingPair(upper, lower, upperData, std::move(lowerData), alphabet, start, span);
        const auto threads = static_cast<unsigned>(2 + below(3));
        const Size after = random_() % 2 == 0 ? 0 : below(3 * span);
        ASSERT_EQ(findDifferenceInSpans(upper, lower, start, span, nullptr, threads, after),
                  plainFindDifference(upper, lower, start))
            << "round " << round << ", span " << span << ", sizes " << upperData.size() << " and "
            << lowerSize << ", start " << start << ", threads " << threads << " after " << after;
    }
}

} // namespace
} // namespace tav
