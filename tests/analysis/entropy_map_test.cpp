// The map's blocks over real files: what each kind of bytes is called, the
// whole file measured on several threads, and an edit measured again.

#include "analysis/entropy_map.h"
#include "source/source_opening.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <random>

namespace tav::test {
namespace {

// Tests how blocks of bytes are classified, first one block at a time through measureBlock, then
// through a map over a whole file. The fixture's file joins zeros, text, random bytes and half a
// block of five-bit values, each cut to the smallest block size so that the parts fall on block
// boundaries and the expected kinds are known in order. A map is started with a number of threads
// and waited for before its blocks are read. After an edit, the range reported by the buffer is
// handed to the map, which is waited for again.
constexpr std::size_t BLOCK = EntropyMap::MIN_BLOCK;

std::vector<std::uint8_t> randomBytes(std::size_t count) {
    // The fixed seed gives the same bytes on every call, so a failure can be repeated.
    std::mt19937 generator(5);
    std::vector<std::uint8_t> bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

std::vector<std::uint8_t> textBytes(std::size_t count) {
    const std::string line = "The quick brown fox jumps over the lazy dog.\r\n\tAnd again: 0123456789\n";
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        // The size before the push is the index being written, so the line repeats without a gap
        // and is cut wherever count falls. Its tab, CR and LF check that these still count as
        // text.
        bytes.push_back(static_cast<std::uint8_t>(line[bytes.size() % line.size()]));
    }
    return bytes;
}

// Values 0 to 31 equally often: five bits a byte, and no text.
std::vector<std::uint8_t> fiveBitBytes(std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        // With a count that is a multiple of 32, each value has probability 1/32, and the entropy
        // is log2(32) = 5.
        bytes[i] = static_cast<std::uint8_t>(i % 32);
    }
    return bytes;
}

TEST(EntropyMap, EachKindOfBytesIsToldApart) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        BlockKind kind;
        float entropy;
    };
    // Zeros and a run of 0x90 both have entropy 0, so the kind cannot come from entropy alone. The
    // upper bound is 256 equally frequent values, log2(256) = 8. An empty block must give a
    // defined result and not a division by zero.
    const std::vector<Case> cases{
        {"zeros", std::vector<std::uint8_t>(BLOCK, 0), BlockKind::Zero, 0.0f},
        {"one other value", std::vector<std::uint8_t>(BLOCK, 0x90), BlockKind::Plain, 0.0f},
        {"five bits a byte", fiveBitBytes(BLOCK), BlockKind::Plain, 5.0f},
        {"every value equally often", countingBytes(BLOCK), BlockKind::Random, 8.0f},
        {"nothing", {}, BlockKind::NoData, 0.0f},
    };
    for (const Case& each : cases) {
        const BlockMeasure measure = measureBlock(each.bytes.data(), each.bytes.size());
        EXPECT_EQ(measure.kind, each.kind) << each.what;
        EXPECT_NEAR(measure.entropy, each.entropy, 1e-5) << each.what;
    }
    const auto text = textBytes(BLOCK);
    EXPECT_EQ(measureBlock(text.data(), text.size()).kind, BlockKind::Text);
    const auto noise = randomBytes(BLOCK);
    EXPECT_EQ(measureBlock(noise.data(), noise.size()).kind, BlockKind::Random);
    // Text with a twentieth of its bytes something else is no text.
    auto mixed = text;
    // Every 19th byte is about 5.3 percent, just over a twentieth.
    for (std::size_t i = 0; i < mixed.size(); i += 19) {
        mixed[i] = 0x01;
    }
    EXPECT_EQ(measureBlock(mixed.data(), mixed.size()).kind, BlockKind::Plain);
}

class EntropyMapFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::uint8_t> bytes(BLOCK, 0);
        // The half block comes last so that the file ends inside a block; anywhere else it would
        // shift the parts after it off their boundaries.
        for (const auto& part : {textBytes(BLOCK), randomBytes(BLOCK), fiveBitBytes(BLOCK / 2)}) {
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        path = folder.writeFile("mixed.bin", bytes);
        ASSERT_TRUE(buffer.open(openFileSource(path), path));
    }

    std::vector<BlockKind> kinds(const EntropyMap& map) {
        std::vector<BlockKind> result;
        for (std::size_t i = 0; i < map.blockCount(); ++i) {
            result.push_back(map.block(i).kind);
        }
        return result;
    }

    // Members are destroyed in reverse order, so the buffer goes before the folder that holds its
    // file.
    TemporaryFolder folder;
    std::string path;
    EditBuffer buffer;
};

TEST_F(EntropyMapFile, TheWholeFileIsMeasuredBlockByBlockOnSeveralThreads) {
    EntropyMap map(buffer);
    map.start(3);
    map.waitUntilComplete();
    EXPECT_TRUE(map.complete());
    EXPECT_EQ(map.blockSize(), BLOCK);
    EXPECT_EQ(kinds(map), (std::vector<BlockKind>{BlockKind::Zero, BlockKind::Text, BlockKind::Random,
                                                  BlockKind::Plain}));
    // Half a block still gives 5 because only the bytes present are counted; padding it with zeros
    // would lower the value.
    EXPECT_NEAR(map.block(3).entropy, 5.0, 1e-5) << "the last block, cut by the end of the file";
    EXPECT_EQ(map.measuredCount(), 4u);
}

TEST_F(EntropyMapFile, AnEditIsMeasuredAgainAndAStoppedMapReadsNothing) {
    EntropyMap map(buffer);
    map.start(2);
    map.waitUntilComplete();
    // The zeros become random bytes: their block, and only it, changes.
    std::vector<ChangedRange> ranges;
    // Taken before the patch, since changesSince reports what happened after this count.
    const std::uint64_t before = buffer.changeCount();
    ASSERT_TRUE(buffer.addPatch(0, BLOCK, randomBytes(BLOCK).data()));
    ASSERT_TRUE(buffer.changesSince(before, ranges));
    ASSERT_EQ(ranges.size(), 1u);
    map.touch(ranges[0].address, ranges[0].length);
    map.waitUntilComplete();
    EXPECT_EQ(kinds(map), (std::vector<BlockKind>{BlockKind::Random, BlockKind::Text, BlockKind::Random,
                                                  BlockKind::Plain}));
    // Measurements are counted, not blocks: four from the first pass and one for the edited block.
    EXPECT_EQ(map.measuredCount(), 5u);

    map.stop();
    EXPECT_FALSE(map.running());
    map.touch(0, 1);
    EXPECT_EQ(map.measuredCount(), 5u);
}

TEST_F(EntropyMapFile, PositionsAndAddressesOfAPlacedFile) {
    EditBuffer placed;
    ASSERT_TRUE(placed.open(openFileSource(path), path, 0x400000));
    const MapLayout layout = MapLayout::of(placed);
    // The length is that of the data alone. Positions count from its start, so 0x40000A maps to
    // 10, and an address below the start is clamped to 0.
    EXPECT_EQ(layout.length(), 3 * BLOCK + BLOCK / 2);
    EXPECT_EQ(layout.positionOf(0x400000 + 10), 10u);
    EXPECT_EQ(layout.positionOf(0x100), 0u) << "below the data";
    EXPECT_EQ(layout.addressAt(BLOCK), 0x400000 + BLOCK);
}

} // namespace
} // namespace tav::test
