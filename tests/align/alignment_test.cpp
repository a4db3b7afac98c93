// Aligning two buffers: planted edits come out as planted, with the offsets
// each buffer gives them.

#include "align/alignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;

Bytes randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (Byte& byte : bytes) {
        byte = static_cast<Byte>(generator());
    }
    return bytes;
}

AlignmentRead readerOf(const Bytes& bytes) {
    return [&bytes](Size offset, Size length, Byte* destination) {
        const Size count = std::min<Size>(length, bytes.size() - offset);
        std::memcpy(destination, bytes.data() + offset, static_cast<std::size_t>(count));
        return count;
    };
}

Alignment align(const Bytes& upper, const Bytes& lower) {
    return alignBytes(readerOf(upper), upper.size(), readerOf(lower), lower.size());
}

// Bytes that agree with none around them: 0xA5 0x5A ... never occurs in the
// zero runs, and the random runs make a match of 32 bytes unlikely.
Bytes marked(std::size_t count, Byte first = 0xA5) {
    Bytes bytes(count);
    for (std::size_t at = 0; at < count; ++at) {
        bytes[at] = static_cast<Byte>(first + 37 * at);
    }
    return bytes;
}

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

constexpr DifferenceKind CHANGED = DifferenceKind::Changed;
constexpr DifferenceKind INSERTED = DifferenceKind::Inserted;
constexpr DifferenceKind DELETED = DifferenceKind::Deleted;

TEST(Alignment, PlantedEditsComeOutAsPlanted) {
    const Bytes a = randomBytes(200000, 1);
    const Bytes zeros(20000, 0x00);
    const Bytes repeated = join({zeros, marked(10), zeros});
    struct Case {
        const char* name;
        Bytes upper;
        Bytes lower;
        std::vector<AlignedDifference> expected;
    };
    const Case cases[] = {
        {"equal", a, a, {}},
        {"both empty", {}, {}, {}},
        {"upper empty", {}, slice(a, 0, 100), {{INSERTED, 0, 0, 0, 100}}},
        {"lower empty", slice(a, 0, 100), {}, {{DELETED, 0, 100, 0, 0}}},
        {"change at the start", a, join({marked(10), slice(a, 10, a.size())}), {{CHANGED, 0, 10, 0, 10}}},
        {"insert at the start", a, join({marked(20), a}), {{INSERTED, 0, 0, 0, 20}}},
        {"delete at the start", a, slice(a, 7, a.size()), {{DELETED, 0, 7, 0, 0}}},
        {"insert at the end", a, join({a, marked(5)}), {{INSERTED, 200000, 0, 200000, 5}}},
        {"delete at the end", a, slice(a, 0, 199970), {{DELETED, 199970, 30, 199970, 0}}},
        {"change at the end",
         a,
         join({slice(a, 0, 199990), marked(10)}),
         {{CHANGED, 199990, 10, 199990, 10}}},
        {"a change of another length",
         a,
         join({slice(a, 0, 1000), marked(300), slice(a, 1100, a.size())}),
         {{CHANGED, 1000, 100, 1000, 300}}},
        {"three kinds apart",
         a,
         join({slice(a, 0, 1000), marked(4), slice(a, 1004, 50000), marked(4096, 0x11),
               slice(a, 50000, 120000), slice(a, 120001, a.size())}),
         {{CHANGED, 1000, 4, 1000, 4}, {INSERTED, 50000, 0, 50000, 4096}, {DELETED, 120000, 1, 124096, 0}}},
        {"an insert wider than the first window",
         a,
         join({slice(a, 0, 5000), randomBytes(300000, 9), slice(a, 5000, a.size())}),
         {{INSERTED, 5000, 0, 5000, 300000}}},
        {"a change inside repeated bytes",
         repeated,
         join({zeros, marked(10, 0x33), zeros}),
         {{CHANGED, 20000, 10, 20000, 10}}},
        {"an insert inside repeated bytes",
         join({zeros, zeros}),
         join({zeros, marked(10), zeros}),
         {{INSERTED, 20000, 0, 20000, 10}}},
        {"a delete inside repeated bytes", repeated, join({zeros, zeros}), {{DELETED, 20000, 10, 20000, 0}}},
        {"a moved block",
         a,
         join({slice(a, 0, 10000), slice(a, 12000, 150000), slice(a, 10000, 12000),
               slice(a, 150000, a.size())}),
         {{DELETED, 10000, 2000, 10000, 0}, {INSERTED, 150000, 0, 148000, 2000}}},
        {"nothing in common", randomBytes(5000, 2), randomBytes(7000, 3), {{CHANGED, 0, 5000, 0, 7000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Alignment alignment = align(c.upper, c.lower);
        EXPECT_EQ(alignment.differences, c.expected);
        EXPECT_EQ(alignment.coarse, 0U);
        EXPECT_FALSE(alignment.cancelled);
    }
}

TEST(Alignment, EditsNearerThanAnAnchorMergeIntoOne) {
    const Bytes a = randomBytes(10000, 4);
    // Twenty equal bytes between a change and an insert: too few to pair.
    const Bytes b =
        join({slice(a, 0, 100), marked(5), slice(a, 105, 125), marked(8, 0x40), slice(a, 125, a.size())});
    const std::vector<AlignedDifference> expected{{CHANGED, 100, 25, 100, 33}};
    EXPECT_EQ(align(a, b).differences, expected);
}

TEST(Alignment, AgreementFartherThanTheLongestWindowIsOneCoarseChange) {
    const Bytes tail = randomBytes(1000, 5);
    constexpr Size LONGEST = FIRST_WINDOW * 8;
    const Bytes a = join({randomBytes(LONGEST + 100, 6), tail});
    const Bytes b = join({randomBytes(LONGEST + 200, 7), tail});
    const Alignment far = alignBytes(readerOf(a), a.size(), readerOf(b), b.size(), nullptr, LONGEST);
    const std::vector<AlignedDifference> whole{{CHANGED, 0, a.size(), 0, b.size()}};
    EXPECT_EQ(far.differences, whole);
    EXPECT_EQ(far.coarse, 1U);
    // A window twice as wide reaches the tail they share.
    const Alignment near = alignBytes(readerOf(a), a.size(), readerOf(b), b.size(), nullptr, 2 * LONGEST);
    const std::vector<AlignedDifference> paired{{CHANGED, 0, LONGEST + 100, 0, LONGEST + 200}};
    EXPECT_EQ(near.differences, paired);
    EXPECT_EQ(near.coarse, 0U);
}

TEST(Alignment, ACancelledAlignmentSaysSoAndKeepsWhatItFound) {
    const Bytes a = randomBytes(3 << 20, 8);
    Bytes b = a;
    b[100] ^= 0xFF;
    WorkProgress progress;
    progress.cancel();
    const Alignment alignment = alignBytes(readerOf(a), a.size(), readerOf(b), b.size(), &progress);
    EXPECT_TRUE(alignment.cancelled);
    EXPECT_EQ(progress.total(), a.size() + b.size());
}

} // namespace
} // namespace tav
