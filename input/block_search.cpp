#include "input/block_search.h"

#include "input/search_pattern.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string.h>
#include <vector>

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

// A masked pattern has no memmem: every start in turn, testing the first
// byte with fixed bits before the rest. Its cost is bounded by the pattern's
// length (at most the input box's 256 bytes) times the data's.
[[nodiscard]] std::size_t linearMaskedSearch(const Byte* data, std::size_t size, const SearchPattern& pattern,
                                             std::size_t first) {
    const Byte fixed = static_cast<Byte>(~pattern.wildBits[first]);
    const Byte wanted = pattern.bytes[first];
    for (std::size_t start = 0; start + pattern.length <= size; ++start) {
        if ((data[start + first] & fixed) == wanted && matchesAt(data + start, pattern)) {
            return start;
        }
    }
    return size;
}

#if defined(__SSE2__)

// The pattern bytes a wide scan tests at each start: the first, the last one
// that differs from it (so 41 41 41 42 is not tested on 41 twice) and, in a
// pattern of four or more, two more spread between them. On text of a few
// letters (ACGT) two tested bytes pass one start in 16; four pass one in 256.
struct Anchors {
    std::size_t count = 2;
    std::size_t offsets[4] = {};
    // Of a masked pattern whose bytes are not fixed enough: the fixed bits
    // of each tested byte, compared under the mask.
    bool masked = false;
    Byte fixedBits[4] = {0xFF, 0xFF, 0xFF, 0xFF};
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

// The tested bytes of a masked pattern, picked from places (ascending) as the
// plain pattern's are from all of its bytes: the first, the last that differs
// from it, and two more spread between them when there are such places.
[[nodiscard]] Anchors anchorsAmong(const SearchPattern& pattern, const std::vector<std::size_t>& places) {
    Anchors anchors;
    const std::size_t first = places.front();
    std::size_t second = places.back();
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        if (pattern.bytes[*place] != pattern.bytes[first] ||
            pattern.wildBits[*place] != pattern.wildBits[first]) {
            second = *place;
            break;
        }
    }
    anchors.offsets[0] = first;
    anchors.offsets[1] = second;
    // The places nearest a third and two thirds of the way from first to second.
    std::size_t spread[2] = {first, first};
    for (std::size_t third = 0; third < 2; ++third) {
        const std::size_t target = first + (second - first) * (third + 1) / 3;
        std::size_t best = first;
        for (std::size_t place : places) {
            if (place > first && place < second &&
                (best == first || (place > target ? place - target : target - place) <
                                      (best > target ? best - target : target - best))) {
                best = place;
            }
        }
        spread[third] = best;
    }
    if (spread[0] != first && spread[1] != first && spread[0] != spread[1]) {
        anchors.count = 4;
        anchors.offsets[2] = spread[0];
        anchors.offsets[3] = spread[1];
    }
    return anchors;
}

// A masked pattern's tested bytes: among its wholly fixed bytes when it has
// two or more, so the scan is the plain one over those bytes; else among the
// bytes with any fixed bit, compared under their masks. None when no bit of
// the pattern is fixed (every start matches).
[[nodiscard]] std::optional<Anchors> anchorsOfMasked(const SearchPattern& pattern) {
    std::vector<std::size_t> fixed;
    std::vector<std::size_t> partly;
    for (std::size_t index = 0; index < pattern.length; ++index) {
        if (pattern.wildBits[index] == 0) {
            fixed.push_back(index);
        }
        if (pattern.wildBits[index] != 0xFF) {
            partly.push_back(index);
        }
    }
    if (fixed.size() >= 2) {
        return anchorsAmong(pattern, fixed);
    }
    if (partly.empty()) {
        return std::nullopt;
    }
    Anchors anchors = anchorsAmong(pattern, partly);
    anchors.masked = true;
    for (std::size_t anchor = 0; anchor < anchors.count; ++anchor) {
        anchors.fixedBits[anchor] = static_cast<Byte>(~pattern.wildBits[anchors.offsets[anchor]]);
    }
    return anchors;
}

// What a wide scan does with one group of candidate starts: verify each
// one whose tested bytes agree, or, once false candidates have cost too
// much, hand the rest of the block to the linear search (a plain pattern's:
// a masked one keeps the wide scan, which is no slower than its linear one).
struct CandidateScan {
    const Byte* data;
    std::size_t size;
    const SearchPattern& pattern;
    BlockScanBudget& budget;
    std::size_t firstStart; // budget.startsScanned counted the starts before this block

    // True when the search is decided; found is then its answer.
    [[nodiscard]] bool check(std::size_t start, std::uint64_t candidates, std::size_t& found) {
        if (!pattern.masked() && budget.falseCandidates > 64 + (firstStart + start) / 64) {
            const std::size_t offset =
                linearSearch(data + start, size - start, pattern.bytes, pattern.length);
            found = offset == size - start ? size : start + offset;
            return true;
        }
        while (candidates != 0) {
            const std::size_t candidate = start + static_cast<std::size_t>(std::countr_zero(candidates));
            if (matchesAt(data + candidate, pattern)) {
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
        const std::size_t first = anchors.offsets[0];
        const std::size_t second = anchors.offsets[1];
        const Byte* const bytes = pattern.bytes;
        for (; start + pattern.length <= size; ++start) {
            if ((data[start + first] & anchors.fixedBits[0]) == bytes[first] &&
                (data[start + second] & anchors.fixedBits[1]) == bytes[second] &&
                matchesAt(data + start, pattern)) {
                return start;
            }
        }
        return size;
    }
};

// A mask with bit i set where the tested bytes at start + i all agree.
template <std::size_t COUNT, bool MASKED>
[[nodiscard]] inline std::uint32_t agree16(const Byte* at, const Anchors& anchors, const __m128i* bytes,
                                           const __m128i* fixedBits) {
    __m128i all = _mm_setzero_si128();
    for (std::size_t anchor = 0; anchor < COUNT; ++anchor) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + anchors.offsets[anchor]));
        if constexpr (MASKED) {
            here = _mm_and_si128(here, fixedBits[anchor]);
        }
        const __m128i same = _mm_cmpeq_epi8(here, bytes[anchor]);
        all = anchor == 0 ? same : _mm_and_si128(all, same);
    }
    return static_cast<std::uint32_t>(_mm_movemask_epi8(all));
}

// Tests 16 starts at a time on the anchor bytes and compares the whole
// pattern only where all agree. On random data a false candidate comes
// once in 65536 starts or fewer.
template <std::size_t COUNT, bool MASKED>
[[nodiscard]] std::size_t anchoredSearch16(const Byte* data, std::size_t size, const SearchPattern& pattern,
                                           const Anchors& anchors, BlockScanBudget& budget) {
    const std::size_t lastStart = size - pattern.length;
    __m128i bytes[COUNT];
    __m128i fixedBits[COUNT];
    for (std::size_t anchor = 0; anchor < COUNT; ++anchor) {
        bytes[anchor] = _mm_set1_epi8(static_cast<char>(pattern.bytes[anchors.offsets[anchor]]));
        fixedBits[anchor] = _mm_set1_epi8(static_cast<char>(anchors.fixedBits[anchor]));
    }
    CandidateScan scan{data, size, pattern, budget, budget.startsScanned};
    std::size_t start = 0;
    std::size_t found = size;
    for (; start + 15 <= lastStart; start += 16) {
        const std::uint32_t candidates = agree16<COUNT, MASKED>(data + start, anchors, bytes, fixedBits);
        if (candidates != 0 && scan.check(start, candidates, found)) {
            return found;
        }
    }
    return scan.finish(start, anchors);
}

#if defined(__x86_64__) || defined(__i386__)
#define TAV_HAVE_AVX2_SCAN 1 // built with the target attribute, used when the processor has it

// A lane is all ones where the tested bytes at + lane all agree.
template <std::size_t COUNT, bool MASKED>
__attribute__((target("avx2"), always_inline)) inline __m256i
agree32(const Byte* at, const Anchors& anchors, const __m256i* bytes, const __m256i* fixedBits) {
    __m256i all = _mm256_setzero_si256();
    for (std::size_t anchor = 0; anchor < COUNT; ++anchor) {
        __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + anchors.offsets[anchor]));
        if constexpr (MASKED) {
            here = _mm256_and_si256(here, fixedBits[anchor]);
        }
        const __m256i same = _mm256_cmpeq_epi8(here, bytes[anchor]);
        all = anchor == 0 ? same : _mm256_and_si256(all, same);
    }
    return all;
}

template <std::size_t COUNT, bool MASKED>
__attribute__((target("avx2"))) std::size_t
anchoredSearch32(const Byte* data, std::size_t size, const SearchPattern& pattern, const Anchors& anchors,
                 BlockScanBudget& budget) {
    const std::size_t lastStart = size - pattern.length;
    __m256i bytes[COUNT];
    __m256i fixedBits[COUNT];
    for (std::size_t anchor = 0; anchor < COUNT; ++anchor) {
        bytes[anchor] = _mm256_set1_epi8(static_cast<char>(pattern.bytes[anchors.offsets[anchor]]));
        fixedBits[anchor] = _mm256_set1_epi8(static_cast<char>(anchors.fixedBits[anchor]));
    }
    CandidateScan scan{data, size, pattern, budget, budget.startsScanned};
    std::size_t start = 0;
    std::size_t found = size;
    // Two groups per step, tested together, since candidates are rare.
    for (; start + 63 <= lastStart; start += 64) {
        const __m256i low = agree32<COUNT, MASKED>(data + start, anchors, bytes, fixedBits);
        const __m256i high = agree32<COUNT, MASKED>(data + start + 32, anchors, bytes, fixedBits);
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
            _mm256_movemask_epi8(agree32<COUNT, MASKED>(data + start, anchors, bytes, fixedBits)));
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
    // The branches that look alike differ by the machine the build is for.
    // NOLINTNEXTLINE(bugprone-branch-clone)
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
    return findInBlock(data, size, SearchPattern{pattern, length}, fastestBlockScan(), budget);
}

std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length,
                        BlockScan scan) {
    BlockScanBudget budget;
    return findInBlock(data, size, SearchPattern{pattern, length}, scan, budget);
}

std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length,
                        BlockScanBudget& budget) {
    return findInBlock(data, size, SearchPattern{pattern, length}, fastestBlockScan(), budget);
}

std::size_t findInBlock(const Byte* data, std::size_t size, const Byte* pattern, std::size_t length,
                        BlockScan scan, BlockScanBudget& budget) {
    return findInBlock(data, size, SearchPattern{pattern, length}, scan, budget);
}

std::size_t findInBlock(const Byte* data, std::size_t size, const SearchPattern& pattern,
                        BlockScanBudget& budget) {
    return findInBlock(data, size, pattern, fastestBlockScan(), budget);
}

namespace {

#if defined(__SSE2__)
// The wide scan of the chosen width with its anchors' count and masking.
template <std::size_t COUNT, bool MASKED>
std::size_t wideScan(const Byte* data, std::size_t size, const SearchPattern& pattern, const Anchors& anchors,
                     BlockScan scan, BlockScanBudget& budget) {
#if defined(TAV_HAVE_AVX2_SCAN)
    if (scan == BlockScan::Wide32 && cpuHasAvx2()) {
        return anchoredSearch32<COUNT, MASKED>(data, size, pattern, anchors, budget);
    }
#endif
    static_cast<void>(scan);
    return anchoredSearch16<COUNT, MASKED>(data, size, pattern, anchors, budget);
}

std::size_t wideScan(const Byte* data, std::size_t size, const SearchPattern& pattern, const Anchors& anchors,
                     BlockScan scan, BlockScanBudget& budget) {
    if (anchors.masked) {
        return anchors.count == 4 ? wideScan<4, true>(data, size, pattern, anchors, scan, budget)
                                  : wideScan<2, true>(data, size, pattern, anchors, scan, budget);
    }
    return anchors.count == 4 ? wideScan<4, false>(data, size, pattern, anchors, scan, budget)
                              : wideScan<2, false>(data, size, pattern, anchors, scan, budget);
}
#endif

std::size_t scanMaskedBlock(const Byte* data, std::size_t size, const SearchPattern& pattern, BlockScan scan,
                            BlockScanBudget& budget) {
    std::size_t firstFixed = 0;
    while (firstFixed < pattern.length && pattern.wildBits[firstFixed] == 0xFF) {
        ++firstFixed;
    }
    if (firstFixed == pattern.length) {
        return 0; // nothing fixed: every start matches
    }
#if defined(__SSE2__)
    if (scan != BlockScan::Linear && blockScanAvailable(scan)) {
        if (const auto anchors = anchorsOfMasked(pattern)) {
            return wideScan(data, size, pattern, *anchors, scan, budget);
        }
    }
#endif
    static_cast<void>(scan);
    static_cast<void>(budget);
    return linearMaskedSearch(data, size, pattern, firstFixed);
}

std::size_t scanBlock(const Byte* data, std::size_t size, const SearchPattern& pattern, BlockScan scan,
                      BlockScanBudget& budget) {
    if (pattern.masked()) {
        return scanMaskedBlock(data, size, pattern, scan, budget);
    }
    if (pattern.length == 1) {
        const void* found = std::memchr(data, pattern.bytes[0], size);
        return found == nullptr ? size : static_cast<std::size_t>(static_cast<const Byte*>(found) - data);
    }
#if defined(__SSE2__)
    if (scan != BlockScan::Linear && blockScanAvailable(scan)) {
        return wideScan(data, size, pattern, anchorsOf(pattern.bytes, pattern.length), scan, budget);
    }
#endif
    static_cast<void>(scan); // a build with no wide scan has nothing to choose
    static_cast<void>(budget);
    return linearSearch(data, size, pattern.bytes, pattern.length);
}

} // namespace

std::size_t findInBlock(const Byte* data, std::size_t size, const SearchPattern& pattern, BlockScan scan,
                        BlockScanBudget& budget) {
    if (pattern.length == 0) {
        return 0;
    }
    if (pattern.length > size) {
        return size;
    }
    const std::size_t found = scanBlock(data, size, pattern, scan, budget);
    budget.startsScanned += found < size ? found : size - pattern.length + 1;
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
