// The patch list on its own: what shows where, which patch is the oldest at
// a byte, and taking patches back, for patches alone and patches that meet.

#include "core/patch_list.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tav {
namespace {

constexpr Address TOP = std::numeric_limits<Address>::max();
constexpr int NONE = -1;

Patch patchOf(Address address, std::vector<Byte> bytes) {
    const Size length = bytes.size();
    return Patch{address, length, 0, false, std::move(bytes)};
}

// The byte that shows at each of length addresses from address, or NONE.
std::vector<int> shown(const PatchList& list, Address address, Size length) {
    std::vector<int> bytes(length, NONE);
    list.forEachVisible(address, length, [&](Size position, const Patch& patch, Size skip, Size count) {
        for (Size at = 0; at < count; ++at) {
            Byte byte = 0;
            patch.copyBytes(skip + at, 1, &byte);
            bytes[position + at] = byte;
        }
        return true;
    });
    return bytes;
}

// Appends patches one by one into one list and all together into another.
void appendBoth(PatchList& oneByOne, PatchList& together, const std::vector<Patch>& patches) {
    for (Patch patch : patches) {
        oneByOne.append(std::move(patch));
    }
    std::vector<Patch> batch = patches;
    together.appendAll(std::move(batch));
}

TEST(PatchList, NewerPatchesShowOverOlderOnesAndUndoBringsThemBack) {
    // One-byte patches alone, then newer ones over them: the older ones
    // must come back as each newer one is taken back, in either way of
    // laying them.
    const std::vector<Patch> patches{
        patchOf(10, {0xA0}),                                          // alone, until the fill
        patchOf(20, {0xB0}),                                          // alone throughout
        patchOf(12, {0xC0, 0xC1}),                                    // alone, until the fill
        patchOf(9, {0xD0, 0xD1, 0xD2}),                               // meets 10 and ends before 12
        patchOf(8, {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7}), // over 9 to 15
    };
    const std::vector<std::vector<int>> expected{
        // 8     9     10    11    12    13    14    15    ...   20
        {NONE, NONE, 0xA0, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE},
        {NONE, NONE, 0xA0, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, 0xB0},
        {NONE, NONE, 0xA0, NONE, 0xC0, 0xC1, NONE, NONE, NONE, NONE, NONE, NONE, 0xB0},
        {NONE, 0xD0, 0xD1, 0xD2, 0xC0, 0xC1, NONE, NONE, NONE, NONE, NONE, NONE, 0xB0},
        {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, NONE, NONE, NONE, NONE, 0xB0},
    };
    PatchList oneByOne;
    PatchList together;
    appendBoth(oneByOne, together, patches);
    for (PatchList* list : {&oneByOne, &together}) {
        SCOPED_TRACE(list == &oneByOne ? "one by one" : "together");
        for (std::size_t count = patches.size(); count > 0; --count) {
            EXPECT_EQ(shown(*list, 8, 13), expected[count - 1]) << count << " patches";
            const Patch taken = list->takeNewest();
            EXPECT_EQ(taken.address, patches[count - 1].address);
            EXPECT_EQ(taken.bytes, patches[count - 1].bytes);
        }
        EXPECT_TRUE(list->empty());
        EXPECT_EQ(shown(*list, 8, 13), std::vector<int>(13, NONE));
    }
}

TEST(PatchList, TheOldestPatchAtAByteDecidesItsClassAndRun) {
    // 10..11 alone, 30..39 under a newer 35..44, 60 alone then covered by a
    // newer 58..61. classify answers for the oldest patch at the byte and
    // the run up to where that answer changes: at 58 the newer patch is the
    // oldest there, up to 60 where the older one starts.
    PatchList list;
    list.append(patchOf(10, {1, 2}));
    list.append(patchOf(30, std::vector<Byte>(10, 3)));
    list.append(patchOf(35, std::vector<Byte>(10, 4)));
    list.append(patchOf(60, {5}));
    list.append(patchOf(58, {6, 6, 6, 6}));
    const struct {
        Address address;
        bool covered;
        Size run;
    } cases[] = {
        {0, false, 10}, {10, true, 2},   {11, true, 1}, {12, false, 18}, {30, true, 10}, {39, true, 1},
        {40, true, 5},  {45, false, 13}, {58, true, 2}, {60, true, 1},   {61, true, 1},  {62, false, 1000},
    };
    for (const auto& c : cases) {
        Size run = 1000;
        EXPECT_EQ(list.classify(c.address, run), c.covered) << c.address;
        EXPECT_EQ(run, c.run) << c.address;
    }
}

TEST(PatchList, APatchWrappingPastTheTopShowsUnderANewerOneLaidTogether) {
    // A patch from TOP - 1 on wraps to 0 and 1; a newer one-byte patch at 0
    // shares no byte with another patch that stays below the top. Laid in
    // one go, the newer byte must still show.
    PatchList oneByOne;
    PatchList together;
    appendBoth(oneByOne, together, {patchOf(TOP - 1, {0xA0, 0xA1, 0xA2, 0xA3}), patchOf(0, {0xB0})});
    for (const PatchList* list : {&oneByOne, &together}) {
        EXPECT_EQ(shown(*list, TOP - 1, 4), (std::vector<int>{0xA0, 0xA1, 0xB0, 0xA3}));
    }
}

TEST(PatchList, BytesAreKeptInPlaceUpToSevenAndOnTheHeapPastThem) {
    for (const std::size_t count : {0, 1, 7, 8, 300}) {
        std::vector<Byte> bytes(count);
        for (std::size_t index = 0; index < count; ++index) {
            bytes[index] = static_cast<Byte>(index + 1);
        }
        PatchBytes held(bytes);
        EXPECT_EQ(held.size(), count);
        EXPECT_EQ(held, bytes);
        PatchBytes copied(held);
        const PatchBytes moved(std::move(held));
        EXPECT_EQ(copied, bytes);
        EXPECT_EQ(moved, bytes);
        // Growing by one crosses from in place to the heap at seven.
        copied.push_back(0xFF);
        bytes.push_back(0xFF);
        EXPECT_EQ(copied, bytes) << count << " + 1";
        copied.resize(2);
        bytes.resize(2);
        EXPECT_EQ(copied, bytes) << "shrunk from " << count + 1;
    }
    std::vector<Byte> large(1000, 0x5A);
    const Byte* const data = large.data();
    const PatchBytes taken(std::move(large));
    EXPECT_EQ(taken.data(), data) << "a vector of more than seven bytes is taken over, not copied";
}

} // namespace
} // namespace tav
