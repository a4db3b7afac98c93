// Entropy in bits per byte of runs whose value is known by counting.

#include "analysis/byte_histogram.h"

#include <gtest/gtest.h>

#include <vector>

namespace tav::test {
namespace {

TEST(ByteHistogram, EntropyOfRunsWithKnownCounts) {
    struct Case {
        const char* what;
        std::vector<Byte> bytes;
        double bits;
    };
    std::vector<Byte> everyValue;
    for (int round = 0; round < 3; ++round) {
        for (int value = 0; value < 256; ++value) {
            everyValue.push_back(static_cast<Byte>(value));
        }
    }
    const std::vector<Case> cases{
        {"nothing", {}, 0.0},
        {"one value repeated", std::vector<Byte>(1001, 0x41), 0.0},
        {"two values, equally often", {0, 1, 0, 1, 1, 0}, 1.0},
        {"four values, equally often", {1, 2, 3, 4, 4, 3, 2, 1}, 2.0},
        {"every value, equally often", everyValue, 8.0},
        // -(3/4 log2 3/4 + 1/4 log2 1/4)
        {"three to one", {7, 7, 7, 9}, 0.8112781244591328},
    };
    for (const Case& each : cases) {
        ByteHistogram histogram;
        histogram.add(each.bytes.data(), each.bytes.size());
        EXPECT_NEAR(histogram.entropy(), each.bits, 1e-12) << each.what;
        EXPECT_EQ(histogram.total(), each.bytes.size()) << each.what;
    }
}

TEST(ByteHistogram, CountsAddUpAcrossPiecesAndTails) {
    // Lengths that are no multiple of four leave a tail for the plain loop.
    const std::vector<Byte> bytes{5, 5, 5, 6, 6, 7, 0xFF};
    ByteHistogram histogram;
    histogram.add(bytes.data(), 3);
    histogram.add(bytes.data() + 3, 4);
    EXPECT_EQ(histogram.count(5), 3u);
    EXPECT_EQ(histogram.count(6), 2u);
    EXPECT_EQ(histogram.count(7), 1u);
    EXPECT_EQ(histogram.count(0xFF), 1u);
    EXPECT_EQ(histogram.count(0), 0u);
}

} // namespace
} // namespace tav::test
