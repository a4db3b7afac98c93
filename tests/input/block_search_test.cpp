/*
 * Checks the search for a pattern within one block of memory, and the length of the prefix two
 * blocks share, against simple reference answers. Random data is compared with std::search or with
 * a masked walk byte by byte, while placements near the block's ends are tried one after another.
 * The placement and masked tests run each scan the processor offers; the plain random test names
 * no scan. A search without a match must return the data's size, and both reference functions
 * return the same, so the results compare directly.
 */
#include "input/block_search.h"

#include "input/search_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <utility>
#include <vector>

namespace tav {
namespace {

using Bytes = std::vector<Byte>;

// Every scan this processor offers, each tested against the same answers.
std::vector<std::pair<const char*, BlockScan>> availableScans() {
    std::vector<std::pair<const char*, BlockScan>> scans;
    for (auto scan : {std::pair{"linear", BlockScan::Linear}, std::pair{"16 wide", BlockScan::Wide16},
                      std::pair{"32 wide", BlockScan::Wide32}}) {
        // A scan the processor can't run is left out rather than failed, so how much a run covers
        // depends on the machine.
        if (blockScanAvailable(scan.second)) {
            scans.push_back(scan);
        }
    }
    return scans;
}

// std::search gives the end iterator when nothing matches, which becomes data.size() here, the
// value findInBlock returns for no match.
std::size_t plainFind(const Bytes& data, const Bytes& pattern) {
    return static_cast<std::size_t>(std::search(data.begin(), data.end(), pattern.begin(), pattern.end()) -
                                    data.begin());
}

TEST(FindInBlock, AgreesWithAPlainSearch) {
    struct Shape {
        const char* name;
        std::size_t alphabet; // bytes drawn from 0x41 .. 0x41 + alphabet - 1
        // An upper bound for the drawn length, capped at 256 where the pattern is made, so 300
        // there means 1 to 256.
        std::size_t maximumLength;
    };
    // Small alphabets make many false candidates and partial matches; a run of
    // one byte sends the scan to its linear fallback.
    const Shape shapes[] = {
        {"random bytes", 256, 300}, {"four letters", 4, 40}, {"two letters", 2, 300}, {"one letter", 1, 300}};
    std::mt19937_64 random(12345);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        for (int round = 0; round < 2000; ++round) {
            // Size 0 is among the draws, so the empty check below has to come before the modulo by
            // data.size().
            std::uniform_int_distribution<std::size_t> sizeOf(0, round % 10 == 0 ? 5000 : 200);
            Bytes data(sizeOf(random));
            for (Byte& value : data) {
                // With an alphabet of 256 the sum passes 0xFF and the cast wraps it: 0x41 + 255
                // becomes 0x40, so each byte value can occur.
                value = static_cast<Byte>(0x41 + random() % shape.alphabet);
            }
            Bytes pattern(1 + random() % std::min<std::size_t>(shape.maximumLength, 256));
            if (!data.empty() && random() % 2 == 0) {
                // A piece of the data itself, sometimes with its last byte changed.
                const std::size_t at = random() % data.size();
                // The piece is clipped at the data's end: a 50 byte pattern taken at 195 of 200
                // shrinks to 5. At least one byte remains, which back() below needs.
                const std::size_t length = std::min(pattern.size(), data.size() - at);
                pattern.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                               data.begin() + static_cast<std::ptrdiff_t>(at + length));
                if (random() % 3 == 0) {
                    // Makes a near miss that fails only on its last byte. With two letters 0x41
                    // becomes 0x40 and 0x42 becomes 0x43, neither of which is in the data, so no
                    // match may be found.
                    pattern.back() ^= 0x01;
                }
            } else {
                for (Byte& value : pattern) {
                    value = static_cast<Byte>(0x41 + random() % shape.alphabet);
                }
            }
            ASSERT_EQ(findInBlock(data.data(), data.size(), pattern.data(), pattern.size()),
                      plainFind(data, pattern))
                << "round " << round << ", size " << data.size() << ", pattern length " << pattern.size();
        }
    }
}

TEST(FindInBlock, FindsEveryPlacementNearTheEnds) {
    // Each placement of the pattern near the block's start and end, where the
    // wide scan hands over to the byte-wise tail.
    for (std::size_t length : {2u, 3u, 15u, 16u, 17u, 31u, 32u, 33u, 64u, 255u, 256u}) {
        // The sizes leave room for a whole 16 or 32 byte step after the pattern, one byte less or
        // one more. Where size equals length, 0 is the only placement.
        for (std::size_t size : {length, length + 1, length + 15, length + 16, length + 17, length + 31,
                                 length + 32, length + 33, length + 100}) {
            for (std::size_t at = 0; at + length <= size; ++at) {
                SCOPED_TRACE(testing::Message() << "length " << length << ", size " << size << ", at " << at);
                Bytes data(size, 0x00);
                Bytes pattern(length, 0x7A);
                // The first byte differs from the rest and neither value occurs in the zeros, so
                // the pattern can match only at the place it was written.
                pattern.front() = 0x61;
                std::copy(pattern.begin(), pattern.end(), data.begin() + static_cast<std::ptrdiff_t>(at));
                for (const auto& [scanName, scan] : availableScans()) {
                    ASSERT_EQ(findInBlock(data.data(), data.size(), pattern.data(), pattern.size(), scan), at)
                        << scanName << " scan";
                }
            }
        }
    }
}

// The first start where every bit that is not wild agrees, tried one by one.
std::size_t plainMaskedFind(const Bytes& data, const Bytes& pattern, const Bytes& wild) {
    // Written as a sum because data.size() - pattern.size() would wrap around for a pattern longer
    // than the data.
    for (std::size_t start = 0; start + pattern.size() <= data.size(); ++start) {
        bool all = true;
        for (std::size_t index = 0; index < pattern.size() && all; ++index) {
            // A set bit in wild is ignored on both sides: under 0x0F a pattern byte of 0x40
            // accepts 0x40 to 0x4F.
            all = (data[start + index] & ~wild[index]) == (pattern[index] & ~wild[index]);
        }
        if (all) {
            return start;
        }
    }
    return data.size();
}

TEST(FindInBlock, AMaskedPatternAgreesWithAPlainMaskedSearch) {
    // Masks of every kind: whole wild bytes, wild nibbles, the case bit, none
    // fixed at all, one fixed byte and many; over few letters so that partial
    // matches abound.
    std::mt19937_64 random(777);
    // 0x00 stands three times among seven, so about three bytes in seven stay fully fixed.
    const Byte wildKinds[] = {0x00, 0x00, 0x00, 0xFF, 0x0F, 0xF0, 0x20};
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const std::size_t alphabet = round % 3 == 0 ? 256 : 3;
        Bytes data(random() % (round % 10 == 0 ? 3000 : 200));
        for (Byte& value : data) {
            value = static_cast<Byte>(0x41 + random() % alphabet);
        }
        Bytes pattern(1 + random() % (round % 7 == 0 ? 256 : 12));
        Bytes wild(pattern.size());
        const std::size_t at = data.empty() ? 0 : random() % data.size();
        for (std::size_t index = 0; index < pattern.size(); ++index) {
            // About three bytes in four are copied from the data at one place, which gives real
            // matches and many that fail late. Positions beyond the data's end are drawn at
            // random.
            pattern[index] = at + index < data.size() && random() % 4 != 0
                                 ? data[at + index]
                                 : static_cast<Byte>(0x41 + random() % alphabet);
            // Every eleventh round fixes no bit at all; such a pattern matches at 0 whenever it
            // fits into the data.
            wild[index] = round % 11 == 0 ? 0xFF : wildKinds[random() % std::size(wildKinds)];
            // Leaves only fixed bits in the pattern: 0x47 under 0x0F becomes 0x40.
            pattern[index] &= static_cast<Byte>(~wild[index]);
        }
        const SearchPattern masked{pattern.data(), pattern.size(), wild.data()};
        const std::size_t expected = plainMaskedFind(data, pattern, wild);
        for (const auto& [scanName, scan] : availableScans()) {
            // Made anew for each scan, so nothing an earlier scan spent can affect the next one.
            BlockScanBudget budget;
            ASSERT_EQ(findInBlock(data.data(), data.size(), masked, scan, budget), expected)
                << scanName << " scan, size " << data.size() << ", pattern length " << pattern.size();
        }
    }
}

TEST(FindInBlock, FastestScanIsAvailable) {
    EXPECT_TRUE(blockScanAvailable(fastestBlockScan()));
}

TEST(FindInBlock, EdgeLengths) {
    const Bytes data{0x41, 0x42, 0x43};
    const Bytes longer{0x41, 0x42, 0x43, 0x44};
    EXPECT_EQ(findInBlock(data.data(), data.size(), data.data(), 0), 0u) << "empty pattern";
    EXPECT_EQ(findInBlock(data.data(), data.size(), longer.data(), longer.size()), data.size())
        << "pattern longer than the data";
    // 0 is the data's size here and so means no match, while for the empty pattern above it means
    // a match at the start.
    EXPECT_EQ(findInBlock(data.data(), 0, data.data(), 1), 0u) << "empty data";
    EXPECT_EQ(findInBlock(data.data(), data.size(), data.data() + 2, 1), 2u) << "one byte";
}

TEST(CommonPrefixLength, FindsTheFirstDifferingByte) {
    const std::size_t size = 1000;
    const Bytes first(size, 0x5A);
    EXPECT_EQ(commonPrefixLength(first.data(), first.data(), size), size) << "identical";
    EXPECT_EQ(commonPrefixLength(first.data(), first.data(), 0), 0u) << "empty";
    // Moving the difference through all 1000 positions covers each offset within a wide comparison
    // as well as the last bytes.
    for (std::size_t at = 0; at < size; ++at) {
        SCOPED_TRACE(testing::Message() << "difference at " << at);
        Bytes second = first;
        second[at] = 0x5B;
        if (at + 1 < size) {
            second[at + 1] = 0x00; // a later difference must not hide the first
        }
        ASSERT_EQ(commonPrefixLength(first.data(), second.data(), size), at);
    }
}

} // namespace
} // namespace tav
