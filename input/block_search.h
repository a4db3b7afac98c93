#pragma once
// The in-memory scans under the two searches: the leftmost occurrence of a
// short pattern in one block, and the length of the prefix two blocks share.
// Both run at memory speed on ordinary data and stay linear on any data.

#include "source/types.h"

#include <cstddef>

namespace tav {

struct SearchPattern;

// The ways findInBlock can scan: glibc's memmem, or a test of up to four
// pattern bytes 16 (SSE2) or 32 (AVX2) starts at a time. All give the same
// answers.
enum class BlockScan { Linear, Wide16, Wide32 };

// Whether this build and processor can scan so.
[[nodiscard]] bool blockScanAvailable(BlockScan scan);
// The fastest available scan; findInBlock uses it unless told otherwise.
[[nodiscard]] BlockScan fastestBlockScan();

// What a wide scan has spent on false candidates (starts whose tested bytes
// agree but whose pattern does not) over a whole search of many blocks.
// Once they cost more than a small share of the starts scanned, the rest of
// a block goes to the linear search, so the cost never grows with the
// product of the lengths; the share is counted over every block so far, so
// a search does not start afresh with each block.
struct BlockScanBudget {
    std::size_t startsScanned = 0;
    std::size_t falseCandidates = 0;
};

// The offset of the leftmost occurrence of pattern[0, length) lying wholly in
// data[0, size), or size when there is none. An empty pattern occurs at 0.
// An unavailable scan falls back to the linear one.
[[nodiscard]] std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern,
                                      std::size_t length);
[[nodiscard]] std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern,
                                      std::size_t length, BlockScan scan);
// The same, for one block of many: budget carries over from block to block.
[[nodiscard]] std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern,
                                      std::size_t length, BlockScanBudget& budget);
[[nodiscard]] std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern,
                                      std::size_t length, BlockScan scan, BlockScanBudget& budget);

// The same for a pattern whose bits may be wild: a masked pattern with two
// or more wholly fixed bytes is scanned as a plain one over those bytes, so it
// runs about as fast; a pattern with no fixed bit occurs at 0.
[[nodiscard]] std::size_t findInBlock(const Byte* data, std::size_t size, const SearchPattern& pattern,
                                      BlockScanBudget& budget);
[[nodiscard]] std::size_t findInBlock(const Byte* data, std::size_t size, const SearchPattern& pattern,
                                      BlockScan scan, BlockScanBudget& budget);

// The number of leading bytes at which first and second agree (size when all do).
[[nodiscard]] std::size_t commonPrefixLength(const Byte* first, const Byte* second, std::size_t size);

} // namespace tav
