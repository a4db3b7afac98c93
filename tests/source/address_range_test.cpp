// The half-open address range: its bytes, the range that reaches the top of
// the address space (whose end wraps to 0) and the bytes two ranges share.

#include "source/address_range.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// Checks AddressRange through tables of ranges and expected answers: which addresses a range
// holds, which ranges lie in another and what two ranges share. A range is given as a start and a
// length, so one that includes TOP can be written down although its end does not fit in an
// Address. Each table sets such ranges beside ordinary ones, because a plain comparison with end()
// would pass the ordinary rows and fail these.
constexpr Address TOP = ~Address{0}; // the last address

TEST(AddressRange, HoldsItsStartAndNotItsEnd) {
    struct Case {
        const char* name;
        AddressRange range;
        Address inside[2];
        Address outside[2];
    };
    // In the last-page row 0xFFFFFFFFFFFFF000 + 0x1000 is 2^64, so end() is 0 and a test for
    // address < end() would turn away both inside addresses. A length of TOP from 0 is 2^64 - 1
    // bytes, which leaves TOP as the one address outside.
    const Case cases[] = {
        {"sixteen bytes at 0x100", {0x100, 16}, {0x100, 0x10F}, {0xFF, 0x110}},
        {"one byte at 0", {0, 1}, {0, 0}, {1, TOP}},
        {"the last page, reaching the top",
         {0xFFFFFFFFFFFFF000, 0x1000},
         {0xFFFFFFFFFFFFF000, TOP},
         {0xFFFFFFFFFFFFEFFF, 0}},
        {"all but the last byte", {0, TOP}, {0, TOP - 1}, {TOP, TOP}},
        {"above four gibibytes",
         {0x7FFF00000000, 0x100000000},
         {0x7FFF00000000, 0x7FFFFFFFFFFF},
         {0x7FFEFFFFFFFF, 0x800000000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.range.empty());
        for (const Address address : c.inside) {
            EXPECT_TRUE(c.range.contains(address)) << std::hex << address;
        }
        for (const Address address : c.outside) {
            EXPECT_FALSE(c.range.contains(address)) << std::hex << address;
        }
    }
}

TEST(AddressRange, AnEmptyRangeHoldsNothingAndKeepsItsStart) {
    const AddressRange empty{0x500, 0};
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(empty.contains(Address{0x500}));
    EXPECT_EQ(empty.end(), 0x500U);
    // Neither range holds a byte, yet they differ: equality looks at the start too.
    EXPECT_NE(empty, (AddressRange{0x600, 0}));
}

TEST(AddressRange, BetweenTwoEnds) {
    EXPECT_EQ(AddressRange::between(0x10, 0x18), (AddressRange{0x10, 8}));
    EXPECT_EQ(AddressRange::between(0x10, 0x10), (AddressRange{0x10, 0}));
    // Plain subtraction would wrap to a length of 2^64 - 8, so reversed ends must give an empty
    // range at the start instead.
    EXPECT_EQ(AddressRange::between(0x18, 0x10), (AddressRange{0x18, 0})) << "an end below the start";
    EXPECT_EQ((AddressRange{0x10, 8}).end(), 0x18U);
    EXPECT_EQ((AddressRange{0xFFFFFFFFFFFFF000, 0x1000}).end(), 0U) << "2^64 wraps round";
}

TEST(AddressRange, ContainsAnotherRange) {
    struct Case {
        const char* name;
        AddressRange outer;
        AddressRange inner;
        bool contained;
    };
    // The outer range 0x100 with 16 bytes ends at 0x110. Nine bytes from 0x108 reach 0x111, one
    // too far, though their start is inside. An empty range may sit at 0x110, an address the outer
    // range does not hold, but not beyond it.
    const Case cases[] = {
        {"itself", {0x100, 16}, {0x100, 16}, true},
        {"the middle", {0x100, 16}, {0x104, 4}, true},
        {"one byte past the end", {0x100, 16}, {0x108, 9}, false},
        {"one byte before the start", {0x100, 16}, {0xFF, 2}, false},
        {"empty at the end", {0x100, 16}, {0x110, 0}, true},
        {"empty past the end", {0x100, 16}, {0x111, 0}, false},
        {"the last byte of a range reaching the top", {0xFFFFFFFFFFFFF000, 0x1000}, {TOP, 1}, true},
        {"a range below one reaching the top", {0xFFFFFFFFFFFFF000, 0x1000}, {0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outer.contains(c.inner), c.contained);
    }
}

TEST(AddressRange, IntersectionIsWhatBothHold) {
    struct Case {
        const char* name;
        AddressRange first;
        AddressRange second;
        AddressRange shared;
    };
    // The result starts at the larger of the two starts, even when nothing is shared: 0x100 and
    // 0x200 give {0x200, 0}. In the overlapping row, 0x108 up to the smaller end 0x110 is 8 bytes.
    const Case cases[] = {
        {"overlapping", {0x100, 16}, {0x108, 16}, {0x108, 8}},
        {"one inside the other", {0x100, 16}, {0x104, 4}, {0x104, 4}},
        {"touching", {0x100, 16}, {0x110, 16}, {0x110, 0}},
        {"apart", {0x100, 16}, {0x200, 16}, {0x200, 0}},
        {"both reaching the top",
         {0xFFFFFFFFFFFFF000, 0x1000},
         {0xFFFFFFFFFFFFFF00, 0x100},
         {0xFFFFFFFFFFFFFF00, 0x100}},
        {"one reaching the top, one at 0", {0xFFFFFFFFFFFFF000, 0x1000}, {0, 0x10}, {0xFFFFFFFFFFFFF000, 0}},
        {"an empty range inside", {0x100, 16}, {0x104, 0}, {0x104, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.first.intersection(c.second), c.shared);
        EXPECT_EQ(c.second.intersection(c.first), c.shared) << "either way round";
    }
}

} // namespace
} // namespace tav
