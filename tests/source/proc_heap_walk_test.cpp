#include "source/proc_heap_walk.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tav {
namespace {

constexpr Address HEAP_START = 0x55d0c4b9e000;

// A heap image laid out as glibc lays out the main arena: chunk headers
// (prev_size, size | flags) one after the other.
class HeapImage {
public:
    explicit HeapImage(Size size) : bytes_(size, 0) {}

    // Writes a chunk header at offset and returns the offset of the next chunk.
    Size chunk(Size offset, std::uint64_t sizeField) {
        std::memcpy(bytes_.data() + offset + 8, &sizeField, 8);
        return offset + (sizeField & ~std::uint64_t{7});
    }

    [[nodiscard]] MemoryReader reader() const {
        return [this](Address address, Size length, Byte* destination) -> Size {
            if (address < HEAP_START || address - HEAP_START >= bytes_.size())
                return 0;
            Size offset = address - HEAP_START;
            Size count = std::min<Size>(length, bytes_.size() - offset);
            std::memcpy(destination, bytes_.data() + offset, count);
            return count;
        };
    }

    [[nodiscard]] Address end() const { return HEAP_START + bytes_.size(); }

private:
    std::vector<Byte> bytes_;
};

TEST(HeapWalk, ListsEveryChunkWithItsUseFromTheNextHeader) {
    HeapImage heap(0x1000);
    Size next = heap.chunk(0, 0x290 | 1);  // tcache block, in use (next has PREV_INUSE)
    next = heap.chunk(next, 0x3f0 | 1);    // malloc(1000): in use
    next = heap.chunk(next, 0x20 | 1);     // freed: the next one lacks PREV_INUSE
    next = heap.chunk(next, 0x100 | 0);    // in use, after a free chunk
    heap.chunk(next, (0x1000 - next) | 1); // top chunk up to the end
    std::vector<HeapBlock> blocks = walkMallocChunks(HEAP_START, heap.end(), heap.reader());
    ASSERT_EQ(blocks.size(), 5u);
    EXPECT_EQ(blocks[0].address, HEAP_START + 0x10);
    EXPECT_EQ(blocks[0].flags, BLOCK_IN_USE);
    EXPECT_EQ(blocks[1].address, HEAP_START + 0x290 + 0x10);
    EXPECT_EQ(blocks[1].size, 1000u); // what malloc_usable_size says for malloc(1000)
    EXPECT_EQ(blocks[1].flags, BLOCK_IN_USE);
    EXPECT_EQ(blocks[2].flags, 0u);
    EXPECT_EQ(blocks[2].size, 0x18u);
    EXPECT_EQ(blocks[3].flags, BLOCK_IN_USE);
    EXPECT_EQ(blocks[4].flags, 0u); // the top chunk is free
    // The top chunk has no successor whose prev_size it could use.
    EXPECT_EQ(blocks[4].address + blocks[4].size, heap.end());
}

TEST(HeapWalk, ZeroTailAfterAnUnalignedBreakEndsTheWalk) {
    HeapImage heap(0x2000);
    Size next = heap.chunk(0, 0x290 | 1);
    heap.chunk(next, (0x1f40 - next) | 1); // top ends 0xc0 before the page end
    std::vector<HeapBlock> blocks = walkMallocChunks(HEAP_START, heap.end(), heap.reader());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1].flags, 0u);
}

TEST(HeapWalk, RangesThatAreNotChunkChainsGiveNoChunks) {
    struct Case {
        const char* name;
        std::function<void(HeapImage&)> layout;
    };
    const Case cases[] = {
        {"all zeros", [](HeapImage&) {}},
        {"first chunk without PREV_INUSE", [](HeapImage& heap) { heap.chunk(0, 0x1000); }},
        {"size not a multiple of 16",
         [](HeapImage& heap) { heap.chunk(heap.chunk(0, 0x298 | 1), 0xd68 | 1); }},
        {"chunk smaller than the minimum",
         [](HeapImage& heap) { heap.chunk(heap.chunk(0, 0x10 | 1), 0xff0 | 1); }},
        {"flagged mmapped", [](HeapImage& heap) { heap.chunk(0, 0x1000 | 3); }},
        {"runs past the end", [](HeapImage& heap) { heap.chunk(heap.chunk(0, 0x290 | 1), 0x2000 | 1); }},
        {"zero size mid-heap, far from the end", [](HeapImage& heap) { heap.chunk(0, 0x290 | 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeapImage heap(0x2000);
        c.layout(heap);
        EXPECT_TRUE(walkMallocChunks(HEAP_START, heap.end(), heap.reader()).empty());
        // As one block, it still lists.
        std::vector<HeapBlock> blocks = heapBlocksOf(HEAP_START, heap.end(), heap.reader());
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].address, HEAP_START);
        EXPECT_EQ(blocks[0].size, 0x2000u);
        EXPECT_EQ(blocks[0].flags, BLOCK_IN_USE);
    }
}

TEST(HeapWalk, MemoryThatStopsReadingEndsTheWalkWithoutChunks) {
    HeapImage heap(0x1000);
    heap.chunk(heap.chunk(0, 0x290 | 1), 0xd70 | 1);
    MemoryReader unreadable = [](Address, Size, Byte*) -> Size { return 0; };
    EXPECT_TRUE(walkMallocChunks(HEAP_START, heap.end(), unreadable).empty());
    // A read that stops before the top chunk's header: the process went away.
    MemoryReader partial = [&heap](Address address, Size length, Byte* destination) -> Size {
        Size count = heap.reader()(address, std::min<Size>(length, 0x100), destination);
        return address >= HEAP_START + 0x100 ? 0 : count;
    };
    EXPECT_TRUE(walkMallocChunks(HEAP_START, heap.end(), partial).empty());
}

TEST(HeapWalk, WalksAcrossReadWindows) {
    // 300 KiB of 1 KiB chunks crosses several read windows.
    const Size heapSize = 300 * 1024;
    HeapImage heap(heapSize);
    Size offset = 0;
    while (offset + 0x400 < heapSize)
        offset = heap.chunk(offset, 0x400 | 1);
    heap.chunk(offset, (heapSize - offset) | 1);
    std::vector<HeapBlock> blocks = walkMallocChunks(HEAP_START, heap.end(), heap.reader());
    EXPECT_EQ(blocks.size(), heapSize / 0x400);
}

TEST(HeapWalk, EmptyOrMisalignedRangesGiveNothingToWalk) {
    HeapImage heap(0x1000);
    EXPECT_TRUE(walkMallocChunks(HEAP_START, HEAP_START, heap.reader()).empty());
    EXPECT_TRUE(heapBlocksOf(HEAP_START, HEAP_START, heap.reader()).empty());
    EXPECT_TRUE(walkMallocChunks(HEAP_START + 8, heap.end(), heap.reader()).empty());
}

} // namespace
} // namespace tav
