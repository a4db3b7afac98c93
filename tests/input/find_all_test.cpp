// Find All against a plain scan of the same bytes: overlapping matches,
// matches across span edges and across the hand-over to threads, masked
// patterns, a cancelled run, and a whole process past its gaps.

#include "input/find_all.h"

#include "core/edit_buffer.h"
#include "input/input_parser.h"
#include "input/search.h"
#include "tests/support/gapped_child.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;
using Addresses = std::vector<Address>;

class CollectingSink : public MatchSink {
public:
    void add(Address match) override { matches.push_back(match); }
    Addresses matches;
};

// Every start at which the pattern's fixed bits agree, tried one by one.
Addresses plainFindAll(const Bytes& data, Address base, const Bytes& pattern, const Bytes& wild) {
    Addresses found;
    for (std::size_t start = 0; start + pattern.size() <= data.size(); ++start) {
        bool all = true;
        for (std::size_t index = 0; index < pattern.size() && all; ++index) {
            all = (data[start + index] & ~wild[index]) == (pattern[index] & ~wild[index]);
        }
        if (all) {
            found.push_back(base + start);
        }
    }
    return found;
}

class FindAllTest : public testing::Test {
protected:
    void openWith(EditBuffer& buffer, const Bytes& data) {
        const std::string path = folder_.writeFile("data" + std::to_string(fileNumber_++), data);
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
    }

    test::TemporaryFolder folder_;
    int fileNumber_ = 0;
    std::mt19937_64 random_{2024};
};

TEST_F(FindAllTest, ListsOverlappingAndMaskedMatchesInOrder) {
    struct Case {
        const char* name;
        std::u16string input;
        Addresses expected;
    };
    // 0: AAAA  4: xABCx  9: abc  12: ABD
    const std::string text = "AAAAxABCxabcABD";
    const Case cases[] = {
        {"overlapping", u"\"AA\"", {0, 1, 2}},
        {"one byte", u"\"A\"", {0, 1, 2, 3, 5, 12}},
        {"a wild middle", u"X\"41 ?? 43\"", {5}},
        {"a wild nibble", u"X\"41 4?\"", {0, 1, 2, 5, 12}},
        {"case-free", u"I\"abc\"", {5, 9}},
        {"none fixed", u"X\"?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??\"", {0, 1, 2}},
        {"not there", u"\"ABE\"", {}},
    };
    EditBuffer buffer;
    openWith(buffer, Bytes(text.begin(), text.end()));
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const InputPattern pattern = parseInput(row.input);
        ASSERT_FALSE(pattern.empty());
        CollectingSink sink;
        const FindAllEnd ended = findAllInMappings(buffer, searchPatternOf(pattern), sink);
        EXPECT_FALSE(ended.cancelled);
        EXPECT_EQ(sink.matches, row.expected);
    }
}

// Random data of several spans, searched in small spans on one to four
// threads from the start or from some way in: matches right at the span
// edges (where a thread reads the bytes before its span again), runs of
// overlapping ones, and patterns with wild bits.
TEST_F(FindAllTest, AgreesWithAPlainScanAcrossSpansAndThreads) {
    for (int round = 0; round < 300; ++round) {
        const Size span = round % 2 == 0 ? PATTERN_CHUNK_SIZE : PATTERN_CHUNK_SIZE + 1 + random_() % 999;
        const unsigned alphabet = std::array<unsigned, 3>{2, 4, 256}[random_() % 3];
        Bytes data((1 + random_() % 8) * span + random_() % 600);
        for (Byte& value : data) {
            value = static_cast<Byte>(random_() % alphabet);
        }
        const Size length = std::array<Size, 4>{1, 2 + random_() % 7, 1 + random_() % patternCapacity,
                                                patternCapacity}[random_() % 4];
        Bytes pattern(length);
        Bytes wild(length, 0);
        for (std::size_t index = 0; index < length; ++index) {
            pattern[index] = static_cast<Byte>(random_() % alphabet);
            if (round % 3 == 0 && random_() % 3 == 0) {
                wild[index] = std::array<Byte, 3>{0xFF, 0x0F, 0x01}[random_() % 3];
            }
        }
        // Matches placed across span edges and a few overlapping runs.
        for (int placed = 0; placed < 6 && data.size() > length; ++placed) {
            const Size edge = (1 + random_() % (data.size() / span + 1)) * span;
            const Size at =
                std::min<Size>(data.size() - length, edge - std::min<Size>(edge, random_() % length + 1));
            std::copy(pattern.begin(), pattern.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (round % 5 == 0) {
            std::fill(data.begin(),
                      data.begin() + static_cast<std::ptrdiff_t>(std::min<Size>(data.size(), 3 * length)),
                      pattern[0]);
        }
        for (std::size_t index = 0; index < length; ++index) {
            pattern[index] &= static_cast<Byte>(~wild[index]);
        }
        const bool masked = std::any_of(wild.begin(), wild.end(), [](Byte bits) { return bits != 0; });
        const SearchPattern searched{pattern.data(), length, masked ? wild.data() : nullptr};
        EditBuffer buffer;
        openWith(buffer, data);
        const Address start = random_() % 2 == 0 ? 0 : random_() % (data.size() / 2 + 1);
        const auto threads = static_cast<unsigned>(1 + random_() % 4);
        const Size after = random_() % 2 == 0 ? 0 : random_() % (3 * span);
        CollectingSink sink;
        const FindAllEnd ended =
            findAllInSpans(buffer, start, NOT_FOUND, searched, sink, span, nullptr, threads, after);
        EXPECT_FALSE(ended.cancelled);
        const Bytes tail(data.begin() + static_cast<std::ptrdiff_t>(std::min<Size>(start, data.size())),
                         data.end());
        ASSERT_EQ(sink.matches, plainFindAll(tail, start, pattern, wild))
            << "round " << round << ", span " << span << ", data " << data.size() << ", pattern " << length
            << ", start " << start << ", threads " << threads << " after " << after;
    }
}

// The real spans of a file search and the real hand-over to threads at
// 4 MiB, with matches placed on both sides of each.
TEST_F(FindAllTest, TheFileSearchAgreesAcrossTheThreadEdge) {
    Bytes data(SEARCH_THREADS_AFTER + 6 * PATTERN_FILE_SPAN + 77);
    for (Byte& value : data) {
        value = static_cast<Byte>(random_() % 4);
    }
    const Bytes pattern{0xAA, 0xBB, 0xAA, 0xBB, 0xAA};
    const Bytes wild(pattern.size(), 0);
    // At each edge one match that ends just past it (1 to 4 bytes) and, two
    // more on, a pair that overlaps (AA BB AA BB AA BB AA).
    const Bytes pair{0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xBB, 0xAA};
    Size edges = 0;
    for (Size edge = PATTERN_FILE_SPAN; edge + PATTERN_FILE_SPAN < data.size(); edge += PATTERN_FILE_SPAN) {
        const Size before = 1 + edges % 4;
        std::copy(pattern.begin(), pattern.end(), data.begin() + static_cast<std::ptrdiff_t>(edge - before));
        std::copy(pair.begin(), pair.end(), data.begin() + static_cast<std::ptrdiff_t>(edge + 100 - before));
        ++edges;
    }
    std::copy(pattern.begin(), pattern.end(), data.end() - static_cast<std::ptrdiff_t>(pattern.size()));
    EditBuffer buffer;
    openWith(buffer, data);
    CollectingSink sink;
    (void)findAllUpTo(buffer, 0, NOT_FOUND, SearchPattern{pattern.data(), pattern.size()}, sink);
    const Addresses expected = plainFindAll(data, 0, pattern, wild);
    EXPECT_GE(expected.size(), 3 * edges);
    EXPECT_EQ(sink.matches, expected);
}

class CancellingSink : public MatchSink {
public:
    CancellingSink(WorkProgress& progress, std::size_t after) : progress_(progress), after_(after) {}
    void add(Address match) override {
        matches.push_back(match);
        if (matches.size() == after_) {
            progress_.cancel();
        }
    }
    Addresses matches;

private:
    WorkProgress& progress_;
    std::size_t after_;
};

TEST_F(FindAllTest, ACancelledRunKeepsEveryMatchBeforeWhereItStopped) {
    // A match every 1000 bytes over 12 MiB: the run is cancelled once in
    // the single walk and once past the hand-over to threads.
    Bytes data(12 << 20, 0);
    for (Size at = 500; at + 3 <= data.size(); at += 1000) {
        data[at] = 0x11;
        data[at + 1] = 0x22;
        data[at + 2] = 0x33;
    }
    const Bytes pattern{0x11, 0x22, 0x33};
    const Addresses all = plainFindAll(data, 0, pattern, Bytes(3, 0));
    EditBuffer buffer;
    openWith(buffer, data);
    for (const std::size_t cancelAfter : {std::size_t{3}, std::size_t{6000}}) {
        SCOPED_TRACE(cancelAfter);
        WorkProgress progress;
        CancellingSink sink(progress, cancelAfter);
        const FindAllEnd ended =
            findAllUpTo(buffer, 0, NOT_FOUND, SearchPattern{pattern.data(), pattern.size()}, sink, &progress);
        ASSERT_TRUE(ended.cancelled);
        ASSERT_LT(ended.stoppedAt, data.size());
        ASSERT_GE(sink.matches.size(), cancelAfter);
        const auto below = std::lower_bound(all.begin(), all.end(), ended.stoppedAt);
        EXPECT_EQ(sink.matches, Addresses(all.begin(), below)) << "stopped at " << ended.stoppedAt;
    }
}

TEST(FindAllInAProcess, FindsTheMarkerPastTheGapsAndTheNoAccessPage) {
    test::GappedChild child = test::startGappedChild();
    ASSERT_TRUE(child.process->started());
    EditBuffer buffer;
    ASSERT_TRUE(buffer.open(openProcessSource(child.process->pid()), "gapped")) << buffer.lastError();
    // The child's own pages only: a sanitized child maps terabytes of shadow.
    const Address start = child.base;
    const Address end = child.pageAt(48);
    const Bytes marker = child.marker();
    CollectingSink sink;
    EXPECT_FALSE(
        findAllInMappings(buffer, start, end, SearchPattern{marker.data(), marker.size()}, sink).cancelled);
    EXPECT_EQ(sink.matches, Addresses{child.lateMarker()});

    // Its first half with the rest wild: the same one place.
    Bytes wild(marker.size(), 0);
    std::fill(wild.begin() + 8, wild.end(), Byte{0xFF});
    Bytes fixedHalf = marker;
    std::fill(fixedHalf.begin() + 8, fixedHalf.end(), Byte{0});
    CollectingSink masked;
    (void)findAllInMappings(buffer, start, end,
                            SearchPattern{fixedHalf.data(), fixedHalf.size(), wild.data()}, masked);
    EXPECT_EQ(masked.matches, Addresses{child.lateMarker()});
}

} // namespace
} // namespace tav
