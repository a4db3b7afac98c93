// Selection, the bookmark ring and region classes.

#include "core/buffer_view.h"
#include "core/edit_buffer.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace tav {
namespace {

// The end is inclusive: 16 bytes from 100 end at 115, not 116. That lets a selection reach the
// last byte of the address space, where an end one past it would wrap to 0.
TEST(Selection, LengthZeroOrOneSelectsOneByte) {
    struct Case {
        const char* name;
        Address address;
        Size length;
        Address expectedEnd;
    };
    const Case cases[] = {
        {"length 0", 100, 0, 100},
        {"length 1", 100, 1, 100},
        {"length 16", 100, 16, 115},
        {"above four gibibytes", 0x7FFF00000000ULL, 0x100000000ULL, 0x7FFFFFFFFFFFULL},
        {"last byte of the address space", ~Address{0}, 1, ~Address{0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBuffer buffer;
        BufferView view{buffer};
        EXPECT_EQ(view.setSelection(c.address, c.length), c.address);
        EXPECT_EQ(view.selection.start(), c.address);
        EXPECT_EQ(view.selection.end(), c.expectedEnd);
        EXPECT_EQ(view.selection.length(), c.length == 0 ? 1 : c.length);
    }
}

// Each case: the ends and the length it has, bytes it contains and bytes
// it does not.
TEST(Selection, LengthNeverWrapsRoundAndContainsBothEnds) {
    constexpr Address top = ~Address{0};
    struct Case {
        const char* name;
        Selection selection;
        Address expectedStart;
        Address expectedEnd;
        Size expectedLength;
        std::vector<Address> inside;
        std::vector<Address> outside;
    };
    // Length is end - start + 1, and two cases break that sum in 64 bits. From 0 to the top it
    // would be 2^64, which wraps to 0, so the largest size is given instead. From the top down to
    // 0 it would wrap to 2, so an end below the start has to be told apart before subtracting; 5
    // down to 4 comes to 0 by itself.
    const Case cases[] = {
        {"length 0 is the one byte", Selection::of(100, 0), 100, 100, 1, {100}, {99, 101}},
        {"ten bytes", Selection::of(10, 10), 10, 19, 10, {10, 15, 19}, {9, 20}},
        {"an end past the top stops there",
         Selection::of(top - 5, 100),
         top - 5,
         top,
         6,
         {top},
         {top - 6, 0}},
        {"the last byte", Selection::of(top, 2), top, top, 1, {top}, {0, top - 1}},
        {"the whole address space counts as the largest size",
         Selection::between(0, top),
         0,
         top,
         top,
         {0, top},
         {}},
        {"an end below the start holds nothing", Selection::between(5, 4), 5, 4, 0, {}, {3, 4, 5, 6}},
        {"far below the start", Selection::between(top, 0), top, 0, 0, {}, {0, 1, top}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.selection.start(), c.expectedStart);
        EXPECT_EQ(c.selection.end(), c.expectedEnd);
        EXPECT_EQ(c.selection.length(), c.expectedLength);
        for (const Address address : c.inside) {
            EXPECT_TRUE(c.selection.contains(address)) << address;
        }
        for (const Address address : c.outside) {
            EXPECT_FALSE(c.selection.contains(address)) << address;
        }
    }
}

// Insertion i goes to slot (i - 1) % 8, while bookmarkAt counts from the oldest place, so the
// newest is at 7. After nine insertions the ninth has replaced the first in slot 0, and
// bookmarkAt(0) has to read slot 1, which holds the second. After three, the unused slots come
// first and the first bookmark is at 5.
TEST(Bookmarks, RingKeepsTheLastEightOldestFirst) {
    struct Case {
        const char* name;
        int insertions;
        // bookmarkAt(0..7) as the number of the insertion (1 the first), 0 for an empty slot
        int expected[BOOKMARK_COUNT];
    };
    const Case cases[] = {
        {"none", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"three", 3, {0, 0, 0, 0, 0, 1, 2, 3}},
        {"eight", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"nine: the first is gone", 9, {2, 3, 4, 5, 6, 7, 8, 9}},
        {"seventeen", 17, {10, 11, 12, 13, 14, 15, 16, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBuffer buffer;
        BufferView view{buffer};
        for (int insertion = 1; insertion <= c.insertions; ++insertion) {
            EXPECT_EQ(view.insertBookmark(insertion * 0x100, insertion), (insertion - 1) % 8);
        }
        for (int n = 0; n < BOOKMARK_COUNT; ++n) {
            // Starts at a value no case expects, so that bookmarkAt must write the length for an
            // empty slot too.
            Size length = 99;
            EXPECT_EQ(view.bookmarkAt(n, &length), static_cast<Address>(c.expected[n] * 0x100)) << "n " << n;
            EXPECT_EQ(length, static_cast<Size>(c.expected[n])) << "n " << n;
        }
    }
}

// 2147483647 % 8 is 7, so the first bookmark takes slot 7; the counter then steps to its minimum,
// a multiple of 8, which leads on to slot 0. The counter is signed: a plain increment at its
// maximum is undefined in C++, and the remainder of a negative counter can be negative, for
// example -1 where slot 7 is meant.
TEST(Bookmarks, CounterWrapsWithoutTrouble) {
    EditBuffer buffer;
    BufferView view{buffer};
    view.bookmarkCounter = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(view.insertBookmark(0xAA, 1), 7);
    EXPECT_EQ(view.bookmarkCounter, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(view.insertBookmark(0xBB, 2), 0);
    EXPECT_EQ(view.bookmarkAt(7), 0xBBU);
    EXPECT_EQ(view.bookmarkAt(6), 0xAAU);
}

// Eleven insertions fill all eight slots and overwrite three, so the next would go to slot 3.
// Getting slot 0 after the reset shows that the counter starts again along with the slots.
TEST(Bookmarks, ResetEmptiesEverySlot) {
    EditBuffer buffer;
    BufferView view{buffer};
    for (int insertion = 0; insertion < 11; ++insertion) {
        view.insertBookmark(0x1234, 4);
    }
    view.resetBookmarks();
    EXPECT_EQ(view.bookmarkCounter, 0);
    for (const Bookmark& bookmark : view.bookmarks) {
        EXPECT_EQ(bookmark.address, 0U);
        EXPECT_EQ(bookmark.length, 0U);
    }
    EXPECT_EQ(view.insertBookmark(5, 5), 0);
}

struct ClassifyCase {
    const char* name;
    Address address;
    RegionClass expectedClass;
    Size expectedRun;
};

void expectClasses(const BufferView& view, std::initializer_list<ClassifyCase> cases) {
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Size run = 12345;
        EXPECT_EQ(view.classify(c.address, run), c.expectedClass);
        EXPECT_EQ(run, c.expectedRun);
    }
}

// The selection is 10..19, the patch 15..24, the bookmark 30..34. At 10 the run is the whole
// selection, since the patch starting at 15 no longer matters once the selection has decided. At
// 20 the patch has 25 - 20 = 5 bytes left.
TEST(Classify, SelectionThenPatchesThenBookmarks) {
    EditBuffer buffer;
    BufferView view{buffer};
    view.setSelection(10, 10);
    const Byte bytes[10] = {};
    ASSERT_TRUE(buffer.addPatch(15, 10, bytes));
    view.insertBookmark(30, 5);
    expectClasses(view, {
                            {"before the selection", 5, RegionClass::Plain, 5},
                            {"selection wins over the patch", 10, RegionClass::Selected, 10},
                            {"rest of the patch", 20, RegionClass::Patched, 5},
                            {"between patch and bookmark", 25, RegionClass::Plain, 5},
                            {"bookmark", 30, RegionClass::Bookmarked, 5},
                            {"past everything: capped", 35, RegionClass::Plain, 4096},
                        });
}

// At 50 the second patch decides with 80 - 50 = 30 bytes, but the older one starting at 60 counts
// first and cuts the run to 10. The patch at 55 is newer than the deciding one and has no say. At
// 40 no patch covers the address, so all three starts count and the nearest, 50, gives 10.
TEST(Classify, OldestCoveringPatchDecidesAndEarlierStartsEndTheRun) {
    EditBuffer buffer;
    BufferView view{buffer};
    view.setSelection(1000, 1);
    const Byte bytes[100] = {};
    ASSERT_TRUE(buffer.addPatch(60, 5, bytes));  // older, starts after 50
    ASSERT_TRUE(buffer.addPatch(50, 30, bytes)); // covers 50..79
    ASSERT_TRUE(buffer.addPatch(55, 1, bytes));  // newer, inside: does not end the run
    expectClasses(view, {
                            {"older later-starting patch ends the run", 50, RegionClass::Patched, 10},
                            {"inside the older patch", 61, RegionClass::Patched, 4},
                            {"rest of the covering patch", 70, RegionClass::Patched, 10},
                            {"before every patch", 40, RegionClass::Plain, 10},
                        });
}

// An empty entry covers no byte, not even its own address, yet its start still cuts a run coming
// from below. From 20 on the patch no longer counts, so the run goes to the bookmark at 30, and
// from there to the selection at 1000.
TEST(Classify, ZeroLengthPatchesAndBookmarksOnlyEndRuns) {
    EditBuffer buffer;
    BufferView view{buffer};
    view.setSelection(1000, 1);
    ASSERT_TRUE(buffer.addPatch(20, 0, nullptr));
    view.insertBookmark(30, 0);
    expectClasses(view, {
                            {"before the empty patch", 10, RegionClass::Plain, 10},
                            {"at the empty patch", 20, RegionClass::Plain, 10},
                            {"at the empty bookmark", 30, RegionClass::Plain, 970},
                        });
}

// With start 50 and end 40 nothing is selected, but the start still ends a run from below: 50 - 45
// = 5. At 50 itself the address is neither below the start nor past it and the run is 0, so a
// caller that steps by the run would not move on.
TEST(Classify, BackwardSelection) {
    EditBuffer buffer;
    BufferView view{buffer};
    view.selection = Selection::between(50, 40);
    expectClasses(view, {
                            {"between end and start", 45, RegionClass::Plain, 5},
                            {"at the start: no answer", 50, RegionClass::Plain, 0},
                            {"past the start", 51, RegionClass::Plain, 4096},
                        });
}

// The selection and the patch 4 GiB above it share their low 32 bits, so cutting addresses short
// would confuse them. The last patch starts 3 below the top and its end, 8 further on, wraps to 4.
// The addresses tried all lie past 4, so it is passed over even where it seems to cover one.
TEST(Classify, SixtyFourBitAddresses) {
    EditBuffer buffer;
    BufferView view{buffer};
    const Address high = 0x7FFFF7A00000ULL;
    view.setSelection(high, 16);
    const Byte bytes[8] = {};
    ASSERT_TRUE(buffer.addPatch(high + 0x100000000ULL, 8, bytes));
    ASSERT_TRUE(buffer.addPatch(~Address{0} - 3, 8, bytes)); // its end wraps: never Patched
    expectClasses(view, {
                            {"below the selection by more than 4 GiB", high - 0x100000000ULL,
                             RegionClass::Plain, 0x100000000ULL},
                            {"selection", high, RegionClass::Selected, 16},
                            {"patch 4 GiB above", high + 0x100000000ULL, RegionClass::Patched, 8},
                            {"patch whose end wraps", ~Address{0} - 1, RegionClass::Plain, 4096},
                        });
}

// The plain walk over every patch, oldest first, as the painter's contract
// describes it; the indexed classify must agree with it everywhere.
RegionClass modelClassify(const EditBuffer& buffer, const BufferView& view, Address a, Size& run) {
    const Address s = view.selection.start();
    const Address e = view.selection.end();
    if (a < s) {
        run = s - a;
    } else if (a <= e) {
        run = e - a + 1;
        return RegionClass::Selected;
    } else {
        // Only a backward selection gets here with a equal to its start. That gives 0, which the
        // minimums below can no longer raise.
        run = s < a ? 4096 : 0;
    }
    for (const Patch& patch : buffer.patches()) {
        // The sum may wrap: such a patch then ends at a small address and is skipped from there
        // on. An empty patch is skipped from its own address on.
        if (a >= patch.address + patch.length) {
            continue;
        }
        if (a >= patch.address) {
            run = std::min(run, patch.address + patch.length - a);
            return RegionClass::Patched;
        }
        run = std::min(run, patch.address - a);
    }
    // Slots are walked in storage order, not by age, so where bookmarks overlap the lower slot
    // wins.
    for (const Bookmark& bookmark : view.bookmarks) {
        if (a >= bookmark.address + bookmark.length) {
            continue;
        }
        if (a >= bookmark.address) {
            run = std::min(run, bookmark.address + bookmark.length - a);
            return RegionClass::Bookmarked;
        }
        run = std::min(run, bookmark.address - a);
    }
    return RegionClass::Plain;
}

TEST(Classify, IndexedAnswerMatchesThePlainWalk) {
    std::mt19937_64 random(7);
    // The first place makes the scan start below 0, and the last lets entries and the scan run
    // past the top, so wrapped addresses are compared too.
    const Address places[] = {0, 0x10000, ~Address{0} - 2000};
    const Size lengths[] = {0, 1, 2, 5, 16, 300, 3000};
    for (int round = 0; round < 20; ++round) {
        EditBuffer buffer;
        BufferView view{buffer};
        const Address place = places[round % 3];
        view.setSelection(place + random() % 3000, random() % 200);
        if (round % 4 == 0) {
            view.selection = Selection::between(view.selection.end(), view.selection.start());
        }
        for (int bookmark = 0; bookmark < 5; ++bookmark) {
            view.insertBookmark(place + random() % 3000, random() % 50);
        }
        const std::vector<Byte> bytes(3000, 0x11);
        const int patchCount = static_cast<int>(random() % 200);
        for (int patch = 0; patch < patchCount; ++patch) {
            // Undos between the patches too: what a patch took back leaves
            // the maps as later patches will find them.
            if (round % 2 == 1 && random() % 5 == 0) {
                buffer.undo();
                continue;
            }
            ASSERT_TRUE(buffer.addPatch(place + random() % 3000, lengths[random() % std::size(lengths)],
                                        bytes.data()));
        }
        // Taking patches back must give back the answers from before them.
        for (int undo = static_cast<int>(random() % 40); undo > 0 && round % 2 == 1; --undo) {
            buffer.undo();
        }
        // The bounds wrap, so the loop tests for inequality: with place 0 it starts at 2^64 - 100,
        // where a less-than test would stop it at once.
        for (Address a = place - 100; a != place + 3200; ++a) {
            Size run = 0;
            Size modelRun = 0;
            const RegionClass answer = view.classify(a, run);
            ASSERT_EQ(answer, modelClassify(buffer, view, a, modelRun))
                << "round " << round << " at " << a - place;
            ASSERT_EQ(run, modelRun) << "round " << round << " at " << a - place;
        }
    }
}

} // namespace
} // namespace tav
