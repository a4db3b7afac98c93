// Aligning two buffers: planted edits come out as planted, with the offsets
// each buffer gives them.

#include "align/alignment.h"

#include "align/aligned_edits.h"

#include "tests/align/print_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;

// A fixed seed gives the same bytes in every run, because the standard fixes what mt19937 returns.
// The cast keeps the low eight bits of each number.
Bytes randomBytes(std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(count);
    for (Byte& byte : bytes) {
        byte = static_cast<Byte>(generator());
    }
    return bytes;
}

// The reader holds a reference, not a copy, so the vector must outlive it. The offset must not
// exceed the size: the subtraction below would wrap around to a huge count.
AlignmentRead readerOf(const Bytes& bytes) {
    return [&bytes](Size offset, Size length, Byte* destination) {
        // A read over the end comes back short: 4096 bytes asked for at offset 199000 of 200000
        // give 1000, and the caller learns that from the returned count.
        const Size count = std::min<Size>(length, bytes.size() - offset);
        std::memcpy(destination, bytes.data() + offset, static_cast<std::size_t>(count));
        return count;
    };
}

// Aligns with the default options and no progress. The tests that need a small bound, a window
// limit or threads call alignBytes themselves.
Alignment align(const Bytes& upper, const Bytes& lower) {
    return alignBytes(readerOf(upper), upper.size(), readerOf(lower), lower.size());
}

// Bytes that agree with none around them: 0xA5 0x5A ... never occurs in the
// zero runs, and the random runs make a match of 32 bytes unlikely.
Bytes marked(std::size_t count, Byte first = 0xA5) {
    Bytes bytes(count);
    for (std::size_t at = 0; at < count; ++at) {
        // 37 is odd, so the values do not repeat within 256 bytes. The cast wraps them: from 0xA5
        // come 0xCA, 0xEF, then 0x14. The runs of ten used among zeros hold no zero, so none of
        // their bytes can be paired with the zeros around them.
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

// Takes the bytes from the first offset up to, but not including, the second. An edit is built by
// leaving a gap between two slices: slices to 500 and from 502 delete two bytes.
Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

constexpr DifferenceKind CHANGED = DifferenceKind::Changed;
constexpr DifferenceKind INSERTED = DifferenceKind::Inserted;
constexpr DifferenceKind DELETED = DifferenceKind::Deleted;

// A pair of buffers and the differences their statement says they have.
struct Case {
    const char* name;
    Bytes upper;
    Bytes lower;
    // Written as kind, upper offset, upper length, lower offset, lower length. Each offset counts
    // in its own buffer: after 4096 bytes are inserted at 50000, a delete at upper 120000 stands
    // at lower 124096.
    std::vector<AlignedDifference> expected;
};

TEST(Alignment, PlantedEditsComeOutAsPlanted) {
    // The expected edges hold for these very bytes. If an inserted run began with the byte that
    // follows it, the insert could as well stand one byte later, and a planted byte equal to the
    // one it replaces would shorten a change. Another seed may therefore move an expected offset.
    const Bytes a = randomBytes(200000, 1);
    const Bytes zeros(20000, 0x00);
    const Bytes repeated = join({zeros, marked(10), zeros});
    // A moved block has no kind of its own. The 2000 bytes taken from 10000 are a delete there and
    // an insert where they reappear, at upper 150000, which is lower 148000 because the delete has
    // already shortened the lower buffer.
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
        // Coarse counts the changes given out because no agreement lay within the longest window.
        // Two buffers with nothing in common are one change too, but here both are read to their
        // ends, so the count stays zero.
        EXPECT_EQ(alignment.coarse, 0U);
        EXPECT_FALSE(alignment.cancelled);
    }
}

TEST(Alignment, EditsNearerThanAnAnchorComeOutOneByOne) {
    const Bytes a = randomBytes(10000, 4);
    const Bytes zeros(2000, 0x00);
    // The equal runs between the paired edits are 20, 10, 5, 2, 1, 6, 18 and 9 bytes long. Only
    // the single byte is swallowed: it is no longer than the changes beside it, so 1 + 1 + 1 bytes
    // become one change of three.
    const Case cases[] = {
        {"a change twenty bytes before an insert",
         a,
         join({slice(a, 0, 100), marked(5), slice(a, 105, 125), marked(8, 0x40), slice(a, 125, a.size())}),
         {{CHANGED, 100, 5, 100, 5}, {INSERTED, 125, 0, 125, 8}}},
        {"an insert ten bytes before a delete",
         a,
         join({slice(a, 0, 300), marked(3), slice(a, 300, 310), slice(a, 314, a.size())}),
         {{INSERTED, 300, 0, 300, 3}, {DELETED, 310, 4, 313, 0}}},
        {"a delete five bytes before a change",
         a,
         join({slice(a, 0, 500), slice(a, 502, 507), marked(3, 0x17), slice(a, 510, a.size())}),
         {{DELETED, 500, 2, 500, 0}, {CHANGED, 507, 3, 505, 3}}},
        {"two single bytes two apart",
         a,
         join({slice(a, 0, 700), marked(1), slice(a, 701, 703), marked(1, 0x3C), slice(a, 704, a.size())}),
         {{CHANGED, 700, 1, 700, 1}, {CHANGED, 703, 1, 703, 1}}},
        {"two single bytes one apart are one change",
         a,
         join({slice(a, 0, 700), marked(1), slice(a, 701, 702), marked(1, 0x3C), slice(a, 703, a.size())}),
         {{CHANGED, 700, 3, 700, 3}}},
        {"a change and an insert at the start",
         a,
         join({marked(2), slice(a, 2, 8), marked(4, 0x60), slice(a, 8, a.size())}),
         {{CHANGED, 0, 2, 0, 2}, {INSERTED, 8, 0, 8, 4}}},
        {"an insert and a change at the end",
         a,
         join({slice(a, 0, 9980), marked(1), slice(a, 9980, 9998), marked(2, 0x60)}),
         {{INSERTED, 9980, 0, 9980, 1}, {CHANGED, 9998, 2, 9999, 2}}},
        {"two changes inside repeated bytes",
         join({zeros, zeros}),
         join({zeros, marked(1), Bytes(9, 0x00), marked(1, 0x3C), slice(zeros, 11, zeros.size())}),
         {{CHANGED, 2000, 1, 2000, 1}, {CHANGED, 2010, 1, 2010, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Alignment alignment = align(c.upper, c.lower);
        EXPECT_EQ(alignment.differences, c.expected);
        // The flag needs its own check, because two differences compare equal whatever it says:
        // the bounded test below matches a rough difference against a list built the same way as
        // these.
        for (const AlignedDifference& difference : alignment.differences) {
            EXPECT_TRUE(difference.exact);
        }
    }
    // Every fourth byte changed: twenty changes of one byte each.
    Bytes every = a;
    std::vector<AlignedDifference> expected;
    // The offsets run from 1000 to 1076. The three equal bytes between two changes are more than
    // the one byte changed on either side, so the changes are not joined. No length changes, so
    // both offsets stay the same.
    for (Size at = 1000; at < 1080; at += 4) {
        every[at] ^= 0xFF;
        expected.push_back({CHANGED, at, 1, at, 1});
    }
    EXPECT_EQ(align(a, every).differences, expected);
}

TEST(Alignment, AStretchTooCostlyToDiffIsOneChangeThatSaysSo) {
    const Bytes a = randomBytes(10000, 10);
    // Two changes of three bytes four bytes apart cost twelve bytes inserted
    // and deleted, over a bound of four.
    const Bytes b =
        join({slice(a, 0, 100), marked(3), slice(a, 103, 107), marked(3, 0x40), slice(a, 110, a.size())});
    const Alignment bounded =
        alignBytes(readerOf(a), a.size(), readerOf(b), b.size(), nullptr, {.mostExactCost = 4});
    // The one change runs from the first differing byte to the last, 3 + 4 + 3 = 10 bytes, and
    // takes the four equal bytes between them along.
    const std::vector<AlignedDifference> one{{CHANGED, 100, 10, 100, 10}};
    EXPECT_EQ(bounded.differences, one);
    // An ASSERT leaves the test when it fails, so the index on the next line cannot read from an
    // empty list.
    ASSERT_EQ(bounded.differences.size(), 1U);
    EXPECT_FALSE(bounded.differences[0].exact);
    const std::vector<AlignedDifference> two{{CHANGED, 100, 3, 100, 3}, {CHANGED, 107, 3, 107, 3}};
    // The same buffers under the default bound, which shows that the bound alone made the result
    // rough.
    EXPECT_EQ(align(a, b).differences, two);

    // Random bytes against random bytes: one change, not diffed exactly.
    const Alignment unrelated = align(randomBytes(5000, 2), randomBytes(7000, 3));
    ASSERT_EQ(unrelated.differences.size(), 1U);
    EXPECT_FALSE(unrelated.differences[0].exact);
}

TEST(Alignment, AgreementFartherThanTheLongestWindowIsOneCoarseChange) {
    const Bytes tail = randomBytes(1000, 5);
    // Taken as a multiple of the first window, so the limit stays above it when that constant
    // changes. The shared tail starts 100 bytes past the limit in the upper buffer and 200 past it
    // in the lower.
    constexpr Size LONGEST = FIRST_WINDOW * 8;
    const Bytes a = join({randomBytes(LONGEST + 100, 6), tail});
    const Bytes b = join({randomBytes(LONGEST + 200, 7), tail});
    const Alignment far =
        alignBytes(readerOf(a), a.size(), readerOf(b), b.size(), nullptr, {.longestWindow = LONGEST});
    // With no agreement in reach, the change takes in both buffers to their ends, the 1000 equal
    // bytes of the tail included.
    const std::vector<AlignedDifference> whole{{CHANGED, 0, a.size(), 0, b.size()}};
    EXPECT_EQ(far.differences, whole);
    EXPECT_EQ(far.coarse, 1U);
    // A window twice as wide reaches the tail they share.
    const Alignment near =
        alignBytes(readerOf(a), a.size(), readerOf(b), b.size(), nullptr, {.longestWindow = 2 * LONGEST});
    // The change now stops where the tail begins in each buffer. This needs the last random bytes
    // before the tail to differ, or the change would end earlier.
    const std::vector<AlignedDifference> paired{{CHANGED, 0, LONGEST + 100, 0, LONGEST + 200}};
    EXPECT_EQ(near.differences, paired);
    EXPECT_EQ(near.coarse, 0U);
}

// An edit to plant: at an offset of the upper bytes, of a kind and a length.
struct Planted {
    DifferenceKind kind;
    Size at;
    // For an insert, the number of bytes put in, which take up none of the upper bytes. For a
    // change or a delete, the number of upper bytes covered.
    Size length;
};

// The upper bytes with the edits (in order, apart) planted: inserted bytes
// random, changed ones the upper's inverted, so each differs from the byte
// it replaces. The differences they make, in the lower buffer's offsets.
Bytes plant(const Bytes& upper, const std::vector<Planted>& edits, std::vector<AlignedDifference>& made,
            unsigned seed) {
    Bytes lower;
    // The first upper byte not yet copied or replaced. Edits must come in ascending order without
    // overlap, or the copy below would get a range that ends before it starts.
    Size last = 0;
    for (const Planted& edit : edits) {
        lower.insert(lower.end(), upper.begin() + static_cast<std::ptrdiff_t>(last),
                     upper.begin() + static_cast<std::ptrdiff_t>(edit.at));
        // Taken after the equal run is copied and before the edit is made, so it is the edit's
        // lower offset. With 3 bytes inserted at 100, a delete at upper 200 gets 100 + 3 + 100 =
        // 203.
        const Size place = lower.size();
        if (edit.kind == INSERTED) {
            // The seed moves on with each insert, so two inserts do not get the same bytes.
            const Bytes inserted = randomBytes(static_cast<std::size_t>(edit.length), seed++);
            lower.insert(lower.end(), inserted.begin(), inserted.end());
            made.push_back({INSERTED, edit.at, 0, place, edit.length});
            // An insert uses up no upper byte, so the next copy goes on from the same offset.
            last = edit.at;
        } else if (edit.kind == DELETED) {
            made.push_back({DELETED, edit.at, edit.length, place, 0});
            last = edit.at + edit.length;
        } else {
            for (Size at = edit.at; at < edit.at + edit.length; ++at) {
                lower.push_back(static_cast<Byte>(upper[at] ^ 0xFF));
            }
            made.push_back({CHANGED, edit.at, edit.length, place, edit.length});
            last = edit.at + edit.length;
        }
    }
    lower.insert(lower.end(), upper.begin() + static_cast<std::ptrdiff_t>(last), upper.end());
    return lower;
}

TEST(Alignment, ThreadsFindWhatOneThreadFinds) {
    // Three MiB walked in spans of 4 KiB: the threads race through most of
    // the stretches between edits, and the one edit in a span ends a race.
    const Bytes a = randomBytes(3 << 20, 11);
    std::mt19937 generator(12);
    std::vector<Planted> edits;
    // Edits start at least 20000 bytes apart and are at most 64 long, so they cannot overlap and a
    // span of 4096 meets at most one start. The last 70000 bytes stay free of edits.
    for (Size at = 5000; at + 70000 < a.size(); at += 20000 + generator() % 200000) {
        const DifferenceKind kinds[] = {CHANGED, INSERTED, DELETED};
        // A braced list is evaluated from left to right, so the kind is drawn before the length
        // and the plan is the same with every compiler.
        edits.push_back({kinds[generator() % 3], at, 1 + generator() % 64});
    }
    std::vector<AlignedDifference> planted;
    const Bytes b = plant(a, edits, planted, 13);
    for (const unsigned threads : {1U, 2U, 4U}) {
        SCOPED_TRACE(threads);
        const Alignment alignment = alignBytes(readerOf(a), a.size(), readerOf(b), b.size(), nullptr,
                                               {.threads = threads, .walkSpan = 4096});
        // Each thread count is held against the planted list, not against another run, so a
        // mistake shared by all counts would show as well.
        EXPECT_EQ(alignment.differences, planted);
        EXPECT_FALSE(alignment.cancelled);
    }
}

// The upper bytes with the differences made over them: the equal stretches
// between copied from the upper, each difference's bytes from the lower.
Bytes replay(const Bytes& upper, const Bytes& lower, const std::vector<AlignedDifference>& differences) {
    Bytes made;
    Size upperAt = 0;
    for (const AlignedDifference& difference : differences) {
        // Differences must be in ascending order and apart, or this length would wrap around.
        const Size equal = difference.upper - upperAt;
        // What has been made so far is as long as the part of the lower buffer already covered, so
        // its size is the lower offset where the equal run must begin.
        if (!std::equal(upper.begin() + static_cast<std::ptrdiff_t>(upperAt),
                        upper.begin() + static_cast<std::ptrdiff_t>(difference.upper),
                        lower.begin() + static_cast<std::ptrdiff_t>(made.size()))) {
            ADD_FAILURE() << "the bytes before the difference at " << difference.upper << " differ";
        }
        EXPECT_EQ(difference.lower, made.size() + equal);
        made.insert(made.end(), upper.begin() + static_cast<std::ptrdiff_t>(upperAt),
                    upper.begin() + static_cast<std::ptrdiff_t>(difference.upper));
        made.insert(made.end(), lower.begin() + static_cast<std::ptrdiff_t>(difference.lower),
                    lower.begin() + static_cast<std::ptrdiff_t>(difference.lower + difference.lowerLength));
        upperAt = difference.upper + difference.upperLength;
    }
    // The bytes after the last difference are copied without a check here. A wrong tail shows when
    // the caller compares the result with the lower buffer.
    made.insert(made.end(), upper.begin() + static_cast<std::ptrdiff_t>(upperAt), upper.end());
    return made;
}

// A copy of the upper bytes with the edits made in their order.
Bytes edited(const Bytes& upper, const Bytes& lower, const std::vector<AlignedEdit>& edits) {
    // The edits are made on one copy without correcting their offsets. That works because they
    // come last first: an insert at 300 moves nothing below 300. In the opposite order, 3 bytes
    // inserted at 100 would put a later edit at 200 three bytes off.
    Bytes made = upper;
    for (const AlignedEdit& edit : edits) {
        // Looked up anew for each edit, because an insert or erase invalidates iterators into the
        // vector. The source lies in another vector, so it stays valid while this one grows.
        const auto at = made.begin() + static_cast<std::ptrdiff_t>(edit.at);
        const auto from = lower.begin() + static_cast<std::ptrdiff_t>(edit.lowerFrom);
        const auto length = static_cast<std::ptrdiff_t>(edit.length);
        if (edit.step == EditStep::Write) {
            std::copy(from, from + length, at);
        } else if (edit.step == EditStep::Insert) {
            made.insert(at, from, from + length);
        } else {
            made.erase(at, at + length);
        }
    }
    return made;
}

TEST(Alignment, DifferencesOfNearbyRandomEditsTurnTheUpperIntoTheLower) {
    for (unsigned seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 generator(seed);
        // Text-like bytes, so chance agreements are common.
        Bytes a = randomBytes(20000, 100 + seed);
        for (Byte& byte : a) {
            // Four letters only, so two unrelated positions agree about one time in four.
            byte = static_cast<Byte>('a' + byte % 4);
        }
        std::vector<Planted> edits;
        // An edit is at most 40 bytes long, so stopping 200 bytes before the end keeps it inside
        // the buffer. At most 30 are planted.
        for (Size at = generator() % 100; at + 200 < a.size() && edits.size() < 30;
             at += 1 + generator() % 300) {
            const DifferenceKind kinds[] = {CHANGED, INSERTED, DELETED};
            const Planted edit{kinds[generator() % 3], at, 1 + generator() % 40};
            edits.push_back(edit);
            // Steps over the upper bytes the edit used up. Together with the loop's own step of 1
            // to 300, this leaves at least one untouched byte between edits.
            at += edit.kind == INSERTED ? 0 : edit.length;
        }
        std::vector<AlignedDifference> planted;
        const Bytes b = plant(a, edits, planted, 200 + seed);
        const Alignment alignment = align(a, b);
        // The planted list is not expected back: with so many chance agreements, other differences
        // can describe the same two buffers. What must hold is that they rebuild the lower bytes,
        // both replayed forwards and made as edits from the end.
        EXPECT_EQ(replay(a, b, alignment.differences), b);
        EXPECT_EQ(edited(a, b, editsOfAlignment(alignment.differences)), b);
        for (const AlignedDifference& difference : alignment.differences) {
            // The kind must follow from the lengths: nothing on the upper side is an insert,
            // nothing on the lower side a delete, and bytes on both sides a change.
            const DifferenceKind kind = difference.upperLength == 0   ? INSERTED
                                        : difference.lowerLength == 0 ? DELETED
                                                                      : CHANGED;
            EXPECT_EQ(difference.kind, kind);
        }
    }
}

TEST(Alignment, ACancelDuringTheThreadsWalkStopsIt) {
    const Bytes a = randomBytes(2 << 20, 14);
    Bytes b = a;
    b[1000] ^= 0xFF;
    // A second change, far past the point of the cancel. It must be missing from the result, which
    // shows that the walk did stop.
    b[a.size() - 10] ^= 0xFF;
    WorkProgress progress;
    // The read past the first MiB asks the work to stop, as the Cancel
    // control would from the window's thread.
    const AlignmentRead cancelling = [&](Size offset, Size length, Byte* destination) {
        // Several threads may get here, and more than once, so cancel may be called again after
        // the work has been asked to stop.
        if (offset >= (1U << 20)) {
            progress.cancel();
        }
        return readerOf(b)(offset, length, destination);
    };
    const Alignment alignment =
        alignBytes(readerOf(a), a.size(), cancelling, b.size(), &progress, {.threads = 4, .walkSpan = 4096});
    EXPECT_TRUE(alignment.cancelled);
    const std::vector<AlignedDifference> before{{CHANGED, 1000, 1, 1000, 1}};
    // The change at 1000 lies before the cancelling read and is kept, so a cancelled alignment
    // still gives the differences of the part it walked.
    EXPECT_EQ(alignment.differences, before);
}

TEST(Alignment, ACancelledAlignmentSaysSoAndKeepsWhatItFound) {
    const Bytes a = randomBytes(3 << 20, 8);
    Bytes b = a;
    b[100] ^= 0xFF;
    WorkProgress progress;
    // Cancelled before the work begins, so the alignment meets the request at its first look.
    progress.cancel();
    const Alignment alignment = alignBytes(readerOf(a), a.size(), readerOf(b), b.size(), &progress);
    EXPECT_TRUE(alignment.cancelled);
    // The total is set even for work that stops at once. It counts the bytes of both sides, here 3
    // MiB + 3 MiB.
    EXPECT_EQ(progress.total(), a.size() + b.size());
}

} // namespace
} // namespace tav
