#include "source/proc_heap_walk.h"
#include "source/system_limits.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tav {

namespace {

constexpr Size WORD_SIZE = 8;
constexpr Size HEADER_SIZE = 2 * WORD_SIZE; // prev_size and size
constexpr Size MINIMUM_CHUNK = 32;
constexpr Size CHUNK_ALIGNMENT = 16;
constexpr std::uint64_t PREVIOUS_IN_USE = 1;
constexpr std::uint64_t MMAPPED = 2;
constexpr std::uint64_t FLAG_BITS = 7;

// Reads the target's memory in windows, so that walking a heap costs one
// read per window rather than one per chunk. Addresses only move forward.
class WindowReader {
public:
    WindowReader(Address end, const MemoryReader& read) : end_(end), read_(read) {}

    std::optional<std::uint64_t> word(Address address) {
        if (address < windowStart_ || address + WORD_SIZE > windowStart_ + windowCount_) {
            windowStart_ = address;
            Size length = std::min<Size>(WINDOW_SIZE, end_ - address);
            window_.resize(length);
            windowCount_ = length == 0 ? 0 : read_(address, length, window_.data());
        }
        if (address + WORD_SIZE > windowStart_ + windowCount_) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        std::memcpy(&value, window_.data() + (address - windowStart_), WORD_SIZE);
        return value;
    }

private:
    static constexpr Size WINDOW_SIZE = 64 * 1024;
    Address end_;
    const MemoryReader& read_;
    std::vector<Byte> window_;
    Address windowStart_ = 0;
    Size windowCount_ = 0;
};

} // namespace

std::vector<HeapBlock> walkMallocChunks(Address start, Address end, const MemoryReader& read,
                                        WorkProgress* progress) {
    if (end <= start || start % CHUNK_ALIGNMENT != 0) {
        return {};
    }
    WindowReader reader(end, read);
    std::vector<HeapBlock> blocks;
    Address chunk = start;
    while (chunk != end) {
        if (end - chunk < HEADER_SIZE) {
            return {};
        }
        std::optional<std::uint64_t> sizeWord = reader.word(chunk + WORD_SIZE);
        if (!sizeWord) {
            return {};
        }
        Size chunkSize = *sizeWord & ~FLAG_BITS;
        bool previousInUse = (*sizeWord & PREVIOUS_IN_USE) != 0;
        // An unaligned program break leaves the top chunk ending before the
        // page end; the rest of that page reads as zeros.
        if (*sizeWord == 0 && !blocks.empty() && end - chunk < pageSize()) {
            break; // zero tail past the top chunk
        }
        if (chunkSize < MINIMUM_CHUNK || chunkSize % CHUNK_ALIGNMENT != 0 || (*sizeWord & MMAPPED) != 0 ||
            chunkSize > end - chunk) {
            return {};
        }
        if (blocks.empty() && !previousInUse) {
            return {}; // glibc always marks the first chunk's predecessor as in use
        }
        if (!blocks.empty() && previousInUse) {
            blocks.back().flags = BLOCK_IN_USE;
        }
        Address user = chunk + HEADER_SIZE;
        // The next chunk's prev_size word belongs to this chunk while it is in use.
        Address usableEnd = chunk + chunkSize + WORD_SIZE <= end ? chunk + chunkSize + WORD_SIZE : end;
        blocks.push_back(HeapBlock{user, usableEnd - user, 0});
        chunk += chunkSize;
        if (!advanceProgress(progress, chunkSize)) {
            return {};
        }
    }
    // The last chunk is the top chunk, which is free.
    return blocks;
}

std::vector<HeapBlock> heapBlocksOf(Address start, Address end, const MemoryReader& read,
                                    WorkProgress* progress) {
    std::vector<HeapBlock> blocks = walkMallocChunks(start, end, read, progress);
    if (progress != nullptr && progress->cancelled()) {
        return {};
    }
    if (blocks.empty() && end > start) {
        blocks.push_back(HeapBlock{start, end - start, BLOCK_IN_USE});
    }
    return blocks;
}

} // namespace tav
