#include "source/proc_heap_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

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

    [[nodiscard]] std::vector<Byte>& bytes() { return bytes_; }

    [[nodiscard]] MemoryReader reader() const {
        return [this](Address address, Size length, Byte* destination) -> Size {
            if (address < HEAP_START || address - HEAP_START >= bytes_.size()) {
                return 0;
            }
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
    while (offset + 0x400 < heapSize) {
        offset = heap.chunk(offset, 0x400 | 1);
    }
    heap.chunk(offset, (heapSize - offset) | 1);
    std::vector<HeapBlock> blocks = walkMallocChunks(HEAP_START, heap.end(), heap.reader());
    EXPECT_EQ(blocks.size(), heapSize / 0x400);
}

// Sound chunk chains with a few size words replaced by garbage (zero, tiny,
// odd, flagged, near 2^64, past the end), heaps of random bytes, and memory
// that reads only in part: the walk must end, read only inside the range,
// and whatever it returns must be an unbroken chain of blocks inside it.
TEST(HeapWalk, GarbageHeapsEndAndNeverReadOutsideTheRange) {
    std::mt19937_64 random(0x7a5eed);
    auto below = [&random](std::uint64_t bound) { return random() % bound; };
    auto garbageSize = [&](Size room) -> std::uint64_t {
        switch (below(6)) {
        case 0:
            return random();
        case 1:
            return ~std::uint64_t{0} - below(64);
        case 2:
            return below(48);
        case 3:
            return room + 16 * (1 + below(4)) + 1;
        case 4:
            return (16 * (2 + below(64))) | 2; // mmapped
        default:
            return 16 * (2 + below(64)) + 8 * below(2) + below(2);
        }
    };
    int walkedChains = 0;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Size heapSize = 16 * (2 + below(3 * 256)) + (below(8) == 0 ? 8 * below(2) + below(8) : 0);
        HeapImage heap(heapSize);
        if (below(5) == 0) {
            for (Byte& byte : heap.bytes()) {
                byte = static_cast<Byte>(random());
            }
        } else {
            std::vector<Size> headers;
            Size offset = 0;
            while (heapSize - offset >= 64 && below(8) != 0) {
                Size size = std::min<Size>(16 * (2 + below(40)), (heapSize - offset) / 16 * 16 - 32);
                headers.push_back(offset);
                offset = heap.chunk(offset, size | (below(4) == 0 ? 0 : 1) | (headers.size() == 1 ? 1 : 0));
            }
            headers.push_back(offset);
            heap.chunk(offset, ((heapSize - offset) / 16 * 16) | 1); // the top chunk
            for (std::uint64_t mutations = below(3); mutations > 0; --mutations) {
                Size at = headers[below(headers.size())];
                std::uint64_t size = garbageSize(heapSize - at);
                std::memcpy(heap.bytes().data() + at + 8, &size, 8);
            }
        }
        const Address start = HEAP_START + (below(16) == 0 ? 8 : 0);
        const Address end = HEAP_START + heapSize;
        // Sometimes only a prefix of the range reads, as when a process exits.
        const Address readableEnd = below(6) == 0 ? start + below(end - start + 1) : end;
        bool readOutside = false;
        MemoryReader strict = [&](Address address, Size length, Byte* destination) -> Size {
            if (address < start || address > end || length > end - address) {
                readOutside = true;
            }
            if (address >= readableEnd) {
                return 0;
            }
            return heap.reader()(address, std::min<Size>(length, readableEnd - address), destination);
        };

        std::vector<HeapBlock> blocks = walkMallocChunks(start, end, strict);
        EXPECT_FALSE(readOutside);
        ASSERT_LE(blocks.size(), (end - start) / 32);
        walkedChains += blocks.size() > 1 ? 1 : 0;
        Address expected = start + 16; // the first block's user address
        for (const HeapBlock& block : blocks) {
            ASSERT_EQ(block.address, expected);
            ASSERT_GE(block.size, 16u);
            ASSERT_LE(block.size, end - block.address);
            expected = block.address + block.size + 8; // the user bytes of the next chunk
        }
        if (!blocks.empty()) {
            EXPECT_EQ(blocks.back().flags, 0u); // the top chunk is free
        }

        std::vector<HeapBlock> listed = heapBlocksOf(start, end, strict);
        EXPECT_FALSE(readOutside);
        ASSERT_FALSE(listed.empty());
        if (blocks.empty()) {
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].address, start);
            EXPECT_EQ(listed[0].size, end - start);
        }
    }
    // The rounds reach deep into sound chains, not only their first header.
    EXPECT_GT(walkedChains, 100);
}

TEST(HeapWalk, EmptyOrMisalignedRangesGiveNothingToWalk) {
    HeapImage heap(0x1000);
    EXPECT_TRUE(walkMallocChunks(HEAP_START, HEAP_START, heap.reader()).empty());
    EXPECT_TRUE(heapBlocksOf(HEAP_START, HEAP_START, heap.reader()).empty());
    EXPECT_TRUE(walkMallocChunks(HEAP_START + 8, heap.end(), heap.reader()).empty());
}

} // namespace
} // namespace tav
