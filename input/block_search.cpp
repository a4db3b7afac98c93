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

// The second byte tested for a candidate: the last one that differs from the
// first, so that a pattern like 41 41 41 42 is not tested on 41 twice.
[[nodiscard]] std::size_t secondAnchor(const Byte* pattern, std::size_t length) {
    for (std::size_t index = length - 1; index > 0; --index) {
        if (pattern[index] != pattern[0]) {
            return index;
        }
    }
    return length - 1;
}

// What a wide scan does with one group of candidate starts: verify each
// one whose two anchor bytes agree, or, once false candidates have cost too
// much, hand the rest of the block to the linear search.
struct CandidateScan {
    const Byte* data;
    std::size_t size;
    const Byte* pattern;
    std::size_t length;
    std::size_t candidatesChecked = 0;

    // True when the search is decided; found is then its answer.
    [[nodiscard]] bool check(std::size_t start, std::uint64_t candidates, std::size_t& found) {
        if (candidatesChecked > 64 + start / 64) {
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
            ++candidatesChecked;
            candidates &= candidates - 1;
        }
        return false;
    }

    // The starts from start to the last one, one at a time.
    [[nodiscard]] std::size_t finish(std::size_t start, std::size_t second) const {
        for (; start + length <= size; ++start) {
            if (data[start] == pattern[0] && data[start + second] == pattern[second] &&
                std::memcmp(data + start, pattern, length) == 0) {
                return start;
            }
        }
        return size;
    }
};

// Tests 16 or 32 candidate starts at a time on two of the pattern's bytes and
// compares the whole pattern only where both agree. On random data a false
// candidate comes once in 65536 positions; when far more come, the rest of the
// block goes to the linear search, so the cost never grows with the product
// of the lengths.
[[nodiscard]] std::size_t anchoredSearch16(const Byte* data, std::size_t size, const Byte* pattern,
                                           std::size_t length) {
    const std::size_t second = secondAnchor(pattern, length);
    const std::size_t lastStart = size - length;
    const __m128i firstByte = _mm_set1_epi8(static_cast<char>(pattern[0]));
    const __m128i secondByte = _mm_set1_epi8(static_cast<char>(pattern[second]));
    CandidateScan scan{data, size, pattern, length};
    std::size_t start = 0;
    for (; start + 15 <= lastStart; start += 16) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start));
        const __m128i atSecond = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + start + second));
        const auto candidates = static_cast<std::uint32_t>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(atFirst, firstByte), _mm_cmpeq_epi8(atSecond, secondByte))));
        std::size_t found = size;
        if (candidates != 0 && scan.check(start, candidates, found)) {
            return found;
        }
    }
    return scan.finish(start, second);
}

#if defined(__x86_64__) || defined(__i386__)
#define TAV_HAVE_AVX2_SCAN 1 // built with the target attribute, used when the processor has it

// A lane is all ones where the byte at + lane equals first and the byte at + second + lane equals secondByte.
__attribute__((target("avx2"), always_inline)) inline __m256i
anchorsAgree(const Byte* at, std::size_t second, __m256i first, __m256i secondByte) {
    const __m256i atFirst = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i atSecond = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + second));
    return _mm256_and_si256(_mm256_cmpeq_epi8(atFirst, first), _mm256_cmpeq_epi8(atSecond, secondByte));
}

__attribute__((target("avx2"))) std::size_t anchoredSearch32(const Byte* data, std::size_t size,
                                                             const Byte* pattern, std::size_t length) {
    const std::size_t second = secondAnchor(pattern, length);
    const std::size_t lastStart = size - length;
    const __m256i firstByte = _mm256_set1_epi8(static_cast<char>(pattern[0]));
    const __m256i secondByte = _mm256_set1_epi8(static_cast<char>(pattern[second]));
    CandidateScan scan{data, size, pattern, length};
    std::size_t start = 0;
    std::size_t found = size;
    // Two groups per step, tested together, since candidates are rare.
    for (; start + 63 <= lastStart; start += 64) {
        const __m256i low = anchorsAgree(data + start, second, firstByte, secondByte);
        const __m256i high = anchorsAgree(data + start + 32, second, firstByte, secondByte);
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
        const auto candidates = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(anchorsAgree(data + start, second, firstByte, secondByte)));
        if (candidates != 0 && scan.check(start, candidates, found)) {
            return found;
        }
    }
    return scan.finish(start, second);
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
    return findInBlock(data, size, pattern, length, fastestBlockScan());
}

std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length,
                        BlockScan scan) {
    if (length == 0) {
        return 0;
    }
    if (length > size) {
        return size;
    }
    if (length == 1) {
        const void* found = std::memchr(data, pattern[0], size);
        return found == nullptr ? size : static_cast<std::size_t>(static_cast<const Byte*>(found) - data);
    }
#if defined(TAV_HAVE_AVX2_SCAN)
    if (scan == BlockScan::Wide32 && cpuHasAvx2()) {
        return anchoredSearch32(data, size, pattern, length);
    }
#endif
#if defined(__SSE2__)
    if (scan == BlockScan::Wide16) {
        return anchoredSearch16(data, size, pattern, length);
    }
#endif
    static_cast<void>(scan); // a build with no wide scan has nothing to choose
    return linearSearch(data, size, pattern, length);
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
