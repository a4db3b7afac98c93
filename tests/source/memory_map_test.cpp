// The map of an address space: gaps, the line of mapped bytes the scroll bar
// counts on, the stretches the searches walk, and the map a live child has.

#include "source/memory_map.h"

#include "source/proc_text.h"
#include "source/process_source.h"
#include "tests/support/gapped_child.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

MappedSpan span(Address start, Address end, bool searched = true, std::string name = {}) {
    MappedSpan result;
    result.start = start;
    result.end = end;
    result.searched = searched;
    result.name = std::move(name);
    return result;
}

// 0x1000-0x3000 and 0x3000-0x4000 touch; a gap up to 0x10000; an unreadable
// page at 0x10000; a searched page right after it; the last at 0x40000.
MemoryMap fixture() {
    return MemoryMap({span(0x3000, 0x4000), span(0x1000, 0x3000), span(0x10000, 0x11000, false),
                      span(0x11000, 0x12000), span(0x40000, 0x42000)});
}

TEST(MemoryMap, GapsLieBetweenAroundAndBelowTheMappings) {
    const MemoryMap map = fixture();
    struct Case {
        const char* name;
        Address address;
        bool gap;
        Address start;
        Address last;
    };
    const Case cases[] = {
        {"below the lowest mapping", 0x0FFF, true, 0, 0x0FFF},
        {"first byte mapped", 0x1000, false, 0, 0},
        {"where two mappings touch", 0x3000, false, 0, 0},
        {"just past the touching pair", 0x4000, true, 0x4000, 0xFFFF},
        {"an unreadable mapping is no gap", 0x10000, false, 0, 0},
        {"the last byte", 0x41FFF, false, 0, 0},
        {"above the highest mapping", 0x42000, true, 0x42000, ~Address{0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnmappedGap gap;
        ASSERT_EQ(map.gapAt(c.address, gap), c.gap);
        EXPECT_EQ(map.spanAt(c.address) == nullptr, c.gap);
        if (c.gap) {
            EXPECT_EQ(gap.start, c.start);
            EXPECT_EQ(gap.last, c.last);
        }
    }
    EXPECT_EQ(map.lowest(), 0x1000U);
    EXPECT_EQ(map.highestEnd(), 0x42000U);
    // 0x2000 + 0x1000 + 0x1000 + 0x1000 + 0x2000, the unreadable page too:
    // the bytes mapped, not the 0x41000 from the lowest to the highest end.
    EXPECT_EQ(map.mappedBytes(), 0x7000U);
    EXPECT_EQ(MemoryMap().mappedBytes(), 0U);
}

TEST(MemoryMap, TheLineCountsMappedBytesAndOneRowPerGap) {
    const MemoryMap map = fixture();
    // 0x3000 bytes, a gap row, 0x2000 bytes, a gap row, 0x2000 bytes.
    EXPECT_EQ(map.lineLength(), 0x7000U + 2 * GAP_LINE_BYTES);
    struct Case {
        const char* name;
        Address address;
        Size position;
    };
    const Case cases[] = {
        {"below the lowest", 0x10, 0},
        {"the lowest", 0x1000, 0},
        {"across touching mappings", 0x3800, 0x2800},
        {"in the first gap: its row", 0x9000, 0x3000},
        {"after the first gap", 0x10000, 0x3000 + GAP_LINE_BYTES},
        {"the last mapping", 0x40010, 0x5010 + 2 * GAP_LINE_BYTES},
        {"above the highest", 0x7FFF0000, 0x7000 + 2 * GAP_LINE_BYTES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map.linePosition(c.address), c.position);
    }
    EXPECT_EQ(map.addressAtLine(0x2800), 0x3800U);
    EXPECT_EQ(map.addressAtLine(0x3000 + 5), 0x4000U) << "a position in a gap's row gives the gap's start";
    EXPECT_EQ(map.addressAtLine(0x3000 + GAP_LINE_BYTES), 0x10000U);
    EXPECT_EQ(map.addressAtLine(map.lineLength()), 0x42000U);
}

TEST(MemoryMap, SearchStretchesJoinTouchingMappingsAndLeaveOutUnreadOnes) {
    const MemoryMap map = fixture();
    struct Case {
        const char* name;
        Address from;
        std::vector<std::pair<Address, Address>> stretches;
    };
    const Case cases[] = {
        {"from below", 0, {{0x1000, 0x4000}, {0x11000, 0x12000}, {0x40000, 0x42000}}},
        {"from inside the first", 0x3FFF, {{0x1000, 0x4000}, {0x11000, 0x12000}, {0x40000, 0x42000}}},
        {"from its end", 0x4000, {{0x11000, 0x12000}, {0x40000, 0x42000}}},
        {"from above", 0x42000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<Address, Address>> found;
        for (const SearchStretch& stretch : map.searchStretchesFrom(c.from)) {
            found.emplace_back(stretch.address, stretch.end());
        }
        EXPECT_EQ(found, c.stretches);
    }
}

// The kernel's clock pages change on every tick, so two reads of one
// process would differ there: the searches leave them out, and every other
// readable mapping in.
// A damaged listing may give mappings that overlap; each keeps only what
// lies past the ones before it, so the spans stay ascending and apart.
TEST(MemoryMap, OverlappingSpansKeepWhatLiesPastTheOnesBefore) {
    const MemoryMap map({span(0x1000, 0x5000, true, "a"), span(0x2000, 0x3000, true, "inside"),
                         span(0x4000, 0x8000, true, "b"), span(0x1800, 0x2000, true, "again")});
    ASSERT_EQ(map.spans().size(), 2U);
    EXPECT_EQ(map.spans()[0].start, 0x1000U);
    EXPECT_EQ(map.spans()[0].end, 0x5000U);
    EXPECT_EQ(map.spans()[1].name, "b");
    EXPECT_EQ(map.spans()[1].start, 0x5000U);
    EXPECT_EQ(map.spans()[1].end, 0x8000U);
    EXPECT_EQ(map.highestEnd(), 0x8000U);
}

TEST(MemoryMap, TheKernelsClockPagesAreNotSearched) {
    const std::vector<MappedSpan> spans = spansFromMaps(
        parseMaps("7f5be8c60000-7f5be8c67000 r--p 00000000 00:00 0 \n"
                  "7f5be8c67000-7f5be8c6b000 r--p 00000000 00:00 0                          [vvar]\n"
                  "7f5be8c6b000-7f5be8c6d000 r--p 00000000 00:00 0                          [vvar_vclock]\n"
                  "7f5be8c6d000-7f5be8c6f000 r-xp 00000000 00:00 0                          [vdso]\n"));
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_TRUE(spans[0].searched);
    EXPECT_FALSE(spans[1].searched) << spans[1].name;
    EXPECT_FALSE(spans[2].searched) << spans[2].name;
    EXPECT_TRUE(spans[3].searched) << spans[3].name;
}

TEST(MemoryMap, ALiveChildsMapHasItsGapsAndItsNoAccessPage) {
    test::GappedChild child = test::startGappedChild();
    ASSERT_TRUE(child.process->started());
    std::string error;
    auto process = ProcessSource::open(child.process->pid(), error);
    ASSERT_NE(process, nullptr) << error;
    MemoryMap map;
    ASSERT_TRUE(process->readMemoryMap(map));

    struct Case {
        const char* name;
        int page;
        const char* permissions; // nullptr: unmapped
        bool searched;
    };
    const Case cases[] = {
        {"first mapping", 1, "rw-p", true}, {"gap", 2, nullptr, false},     {"no access", 3, "---p", false},
        {"gap", 4, nullptr, false},         {"read-only", 6, "r--p", true}, {"wide gap", 20, nullptr, false},
        {"late mapping", 40, "rw-p", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MappedSpan* found = map.spanAt(child.pageAt(c.page));
        if (c.permissions == nullptr) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->permissions, c.permissions);
        EXPECT_EQ(found->searched, c.searched);
        EXPECT_EQ(found->name, "") << "anonymous";
    }
    EXPECT_EQ(map.spanAt(child.pageAt(0))->end, child.pageAt(2));
    EXPECT_EQ(map.spanAt(child.pageAt(40))->start, child.pageAt(40));
    EXPECT_EQ(map.spanAt(child.pageAt(40))->end, child.pageAt(42));

    ASSERT_EQ(child.process->stop(), 0);
    EXPECT_FALSE(process->readMemoryMap(map)) << "an exited process has no mappings to read";
}

} // namespace
} // namespace tav
