#include "input/block_search.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string.h>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tav {

namespace {

// glibc's memmem keeps linear time on every input; it is the fallback when
// the fast scan meets data that keeps producing false candidates (long runs
// of a repeated byte that is also in the pattern).
[[nodiscard]] std::size_t linearSearch(const Byte* data, std::size_t size, const Byte* pattern,
                                       std::size_t length) {
    const void* found = ::memmem(data, size, pattern, length);
    return found == nullptr ? size : static_cast<std::size_t>(static_cast<const Byte*>(found) - data);
}

#if defined(__SSE2__)

// The pattern bytes a wide scan tests at each start: the first, the last one
// that differs from it (so 41 41 41 42 is not tested on 41 twice) and, in a
// pattern of four or more, two more spread between them. On text of a few
// letters (ACGT) two tested bytes pass one start in 16; four pass one in 256.
struct Anchors {
    std::size_t count = 2;
    std::size_t offsets[4] = {};
};

[[nodiscard]] Anchors anchorsOf(const Byte* pattern, std::size_t length) {
    Anchors anchors;
    std::size_t second = length - 1;
    for (std::size_t index = length - 1; index > 0; --index) {
        if (pattern[index] != pattern[0]) {
            second = index;
            break;
        }
    }
    anchors.offsets[1] = second;
    if (second >= 3) {
        anchors.count = 4;
        anchors.offsets[2] = second / 3;
        anchors.offsets[3] = second * 2 / 3;
    }
    return anchors;
}

// What a wide scan does with one group of candidate starts: verify each
// one whose tested bytes agree, or, once false candidates have cost too
// much, hand the rest of the block to the linear search.
struct CandidateScan {
    const Byte* data;
    std::size_t size;
    const Byte* pattern;
    std::size_t length;
    BlockScanBudget& budget;
    std::size_t firstStart; // budget.startsScanned counted the starts before this block

    // True when the search is decided; found is then its answer.
    [[nodiscard]] bool check(std::size_t start, std::uint64_t candidates, std::size_t& found) {
        if (budget.falseCandidates > 64 + (firstStart + start) / 64) {
            const std::size_t offset = linearSearch(data + start, size - start, pattern, length);
            found = offset == size - start ? size : start + offset;
            return true;
        }
        while (candidates != 0) {
            const std::size_t candidate = start + static_cast<std::size_t>(std::countr_zero(candidates));
            if (std::memcmp(data + candidate, pattern, length) == 0) {
                found = candidate;
                return true;
            }
            ++budget.falseCandidates;
            candidates &= candidates - 1;
        }
        return false;
    }

    // The starts from start to the last one, one at a time.
    [[nodiscard]] std::size_t finish(std::size_t start, const Anchors& anchors) const {
        const std::size_t second = anchors.offsets[1];
        for (; start + length <= size; ++start) {
            if (data[start] == pattern[0] && data[start + second] == pattern[second] &&
                std::memcmp(data + start, pattern, length) == 0) {
                return start;
            }
        }
        return size;
    }
};

// A mask with bit i set where the tested bytes at start + i all agree.
template <std::size_t COUNT>
[[nodiscard]] inline std::uint32_t agree16(const Byte* at, const Anchors& anchors, const __m128i* bytes) {
    __m128i all = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), bytes[0]);
    for (std::size_t anchor = 1; anchor < COUNT; ++anchor) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + anchors.offsets[anchor]));
        all = _mm_and_si128(all, _mm_cmpeq_epi8(here, bytes[anchor]));
    }
    return static_cast<std::uint32_t>(_mm_movemask_epi8(all));
}

// Tests 16 starts at a time on the anchor bytes and compares the whole
// pattern only where all agree. On random data a false candidate comes
// once in 65536 starts or fewer.
template <std::size_t COUNT>
[[nodiscard]] std::size_t anchoredSearch16(const Byte* data, std::size_t size, const Byte* pattern,
                                           std::size_t length, const Anchors& anchors,
                                           BlockScanBudget& budget) {
    const std::size_t lastStart = size - length;
    __m128i bytes[COUNT];
    for (std::size_t anchor = 0; anchor < COUNT; ++anchor) {
        bytes[anchor] = _mm_set1_epi8(static_cast<char>(pattern[anchors.offsets[anchor]]));
    }
    CandidateScan scan{data, size, pattern, length, budget, budget.startsScanned};
    std::size_t start = 0;
    std::size_t found = size;
    for (; start + 15 <= lastStart; start += 16) {
        const std::uint32_t candidates = agree16<COUNT>(data + start, anchors, bytes);
        if (candidates != 0 && scan.check(start, candidates, found)) {
            return found;
        }
    }
    return scan.finish(start, anchors);
}

#if defined(__x86_64__) || defined(__i386__)
#define TAV_HAVE_AVX2_SCAN 1 // built with the target attribute, used when the processor has it

// A lane is all ones where the tested bytes at + lane all agree.
template <std::size_t COUNT>
__attribute__((target("avx2"), always_inline)) inline __m256i agree32(const Byte* at, const Anchors& anchors,
                                                                      const __m256i* bytes) {
    __m256i all = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), bytes[0]);
    for (std::size_t anchor = 1; anchor < COUNT; ++anchor) {
        const __m256i here =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + anchors.offsets[anchor]));
        all = _mm256_and_si256(all, _mm256_cmpeq_epi8(here, bytes[anchor]));
    }
    return all;
}

template <std::size_t COUNT>
__attribute__((target("avx2"))) std::size_t
anchoredSearch32(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length,
                 const Anchors& anchors, BlockScanBudget& budget) {
    const std::size_t lastStart = size - length;
    __m256i bytes[COUNT];
    for (std::size_t anchor = 0; anchor < COUNT; ++anchor) {
        bytes[anchor] = _mm256_set1_epi8(static_cast<char>(pattern[anchors.offsets[anchor]]));
    }
    CandidateScan scan{data, size, pattern, length, budget, budget.startsScanned};
    std::size_t start = 0;
    std::size_t found = size;
    // Two groups per step, tested together, since candidates are rare.
    for (; start + 63 <= lastStart; start += 64) {
        const __m256i low = agree32<COUNT>(data + start, anchors, bytes);
        const __m256i high = agree32<COUNT>(data + start + 32, anchors, bytes);
        const __m256i either = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(either, either) != 0) {
            continue;
        }
        const std::uint64_t candidates = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                                         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))}
                                             << 32;
        if (scan.check(start, candidates, found)) {
            return found;
        }
    }
    for (; start + 31 <= lastStart; start += 32) {
        const auto candidates =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(agree32<COUNT>(data + start, anchors, bytes)));
        if (candidates != 0 && scan.check(start, candidates, found)) {
            return found;
        }
    }
    return scan.finish(start, anchors);
}

[[nodiscard]] bool cpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

#endif

} // namespace

bool blockScanAvailable(BlockScan scan) {
    switch (scan) {
    case BlockScan::Linear:
        return true;
    case BlockScan::Wide16:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case BlockScan::Wide32:
#if defined(TAV_HAVE_AVX2_SCAN)
        return cpuHasAvx2();
#else
        return false;
#endif
    }
    return false;
}

BlockScan fastestBlockScan() {
    static const BlockScan fastest = blockScanAvailable(BlockScan::Wide32)   ? BlockScan::Wide32
                                     : blockScanAvailable(BlockScan::Wide16) ? BlockScan::Wide16
                                                                             : BlockScan::Linear;
    return fastest;
}

std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length) {
    BlockScanBudget budget;
    return findInBlock(data, size, pattern, length, fastestBlockScan(), budget);
}

std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length,
                        BlockScan scan) {
    BlockScanBudget budget;
    return findInBlock(data, size, pattern, length, scan, budget);
}

std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length,
                        BlockScanBudget& budget) {
    return findInBlock(data, size, pattern, length, fastestBlockScan(), budget);
}

namespace {

std::size_t scanBlock(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length,
                      BlockScan scan, BlockScanBudget& budget) {
    if (length == 1) {
        const void* found = std::memchr(data, pattern[0], size);
        return found == nullptr ? size : static_cast<std::size_t>(static_cast<const Byte*>(found) - data);
    }
#if defined(__SSE2__)
    const Anchors anchors = anchorsOf(pattern, length);
#endif
#if defined(TAV_HAVE_AVX2_SCAN)
    if (scan == BlockScan::Wide32 && cpuHasAvx2()) {
        return anchors.count == 4 ? anchoredSearch32<4>(data, size, pattern, length, anchors, budget)
                                  : anchoredSearch32<2>(data, size, pattern, length, anchors, budget);
    }
#endif
#if defined(__SSE2__)
    if (scan == BlockScan::Wide16) {
        return anchors.count == 4 ? anchoredSearch16<4>(data, size, pattern, length, anchors, budget)
                                  : anchoredSearch16<2>(data, size, pattern, length, anchors, budget);
    }
#endif
    static_cast<void>(scan); // a build with no wide scan has nothing to choose
    static_cast<void>(budget);
    return linearSearch(data, size, pattern, length);
}

} // namespace

std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length,
                        BlockScan scan, BlockScanBudget& budget) {
    if (length == 0) {
        return 0;
    }
    if (length > size) {
        return size;
    }
    const std::size_t found = scanBlock(data, size, pattern, length, scan, budget);
    budget.startsScanned += found < size ? found : size - length + 1;
    return found;
}

std::size_t commonPrefixLength(const Byte* first, const Byte* second, std::size_t size) {
    if (std::memcmp(first, second, size) == 0) {
        return size;
    }
    // Some byte differs: narrow it down by blocks, then by words, then bytes.
    constexpr std::size_t blockSize = 64;
    std::size_t offset = 0;
    while (offset + blockSize <= size && std::memcmp(first + offset, second + offset, blockSize) == 0) {
        offset += blockSize;
    }
    for (; offset + sizeof(std::uint64_t) <= size; offset += sizeof(std::uint64_t)) {
        std::uint64_t firstWord;
        std::uint64_t secondWord;
        std::memcpy(&firstWord, first + offset, sizeof firstWord);
        std::memcpy(&secondWord, second + offset, sizeof secondWord);
        if (firstWord != secondWord) {
            const std::uint64_t differing = firstWord ^ secondWord;
            if constexpr (std::endian::native == std::endian::little) {
                return offset + static_cast<std::size_t>(std::countr_zero(differing)) / 8;
            } else {
                return offset + static_cast<std::size_t>(std::countl_zero(differing)) / 8;
            }
        }
    }
    while (offset < size && first[offset] == second[offset]) {
        ++offset;
    }
    return offset;
}

} // namespace tav
