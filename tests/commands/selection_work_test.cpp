// The long parts of Copy, XOR, AND and Paste: going step by
// step they give what one pass over the whole selection gives, across the
// steps' edges and past the end of the data, and a cancel leaves no result.

#include "commands/selection_work.h"
#include "source/source_opening.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace tav::test {
namespace {

constexpr Size STEP = SELECTION_WORK_STEP;

class SelectionWorkTest : public ::testing::Test {
protected:
    // Ten source bytes 1..10, then nothing up to a patch 0xAA 0xBB at 2 steps + 5.
    void SetUp() override {
        const std::string path = folder.writeFile("data.bin", bytesOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        ASSERT_TRUE(buffer.open(openFileSource(path), path));
        ASSERT_TRUE(buffer.addPatch(2 * STEP + 5, 2, bytesOf({0xAA, 0xBB}).data()));
    }

    TemporaryFolder folder;
    EditBuffer buffer;
};

TEST_F(SelectionWorkTest, ReadingReachesThePatchPastTheEndOfTheSource) {
    WorkProgress progress;
    WorkBytes bytes;
    ASSERT_TRUE(readShownBytes(buffer, 8, 3 * STEP, progress, bytes));
    ASSERT_TRUE(bytes);
    // From 8: the source's 9 and 10, zeros, the patch; nothing after it.
    std::vector<Byte> expected(2 * STEP + 7 - 8, 0);
    expected[0] = 9;
    expected[1] = 10;
    expected[2 * STEP + 5 - 8] = 0xAA;
    expected[2 * STEP + 6 - 8] = 0xBB;
    EXPECT_EQ(*bytes, expected);
}

TEST_F(SelectionWorkTest, PatternsGoOnAcrossTheStepsEdges) {
    // Three pattern bytes do not divide a step: the phase must carry over.
    const InputPattern pattern = parseInput(u"0x0F 0xF0 0xFF");
    const Size length = 2 * STEP + 8;
    struct Case {
        const char* name;
        PatternOperation operation;
    };
    for (const Case row : {Case{"xor", PatternOperation::Xor}, Case{"and", PatternOperation::And}}) {
        SCOPED_TRACE(row.name);
        WorkProgress progress;
        WorkBytes bytes;
        ASSERT_TRUE(combineWithPattern(buffer, 0, length, row.operation, pattern, progress, bytes));
        ASSERT_TRUE(bytes);
        ASSERT_EQ(bytes->size(), length);
        EXPECT_EQ(progress.done(), length);
        for (const Size at :
             {Size{0}, Size{9}, Size{10}, STEP - 1, STEP, STEP + 1, 2 * STEP + 5, 2 * STEP + 7}) {
            // What is shown there: the source, the patch, else zeros.
            const Byte shown = at < 10              ? static_cast<Byte>(at + 1)
                               : at == 2 * STEP + 5 ? Byte{0xAA}
                               : at == 2 * STEP + 6 ? Byte{0xBB}
                                                    : Byte{0};
            const Byte p = pattern.bytes[at % 3];
            const Byte expected = row.operation == PatternOperation::Xor ? static_cast<Byte>(shown ^ p)
                                                                         : static_cast<Byte>(shown & p);
            EXPECT_EQ((*bytes)[at], expected) << "at " << at;
        }
    }
}

TEST_F(SelectionWorkTest, ACancelledStepLeavesNoResult) {
    const InputPattern pattern = parseInput(u"0x90");
    const std::vector<Byte> clipboard(2 * STEP + 1, 0x42);
    WorkProgress cancelled;
    cancelled.cancel();
    WorkBytes combined;
    WorkBytes read;
    WorkBytes copied;
    EXPECT_FALSE(
        combineWithPattern(buffer, 0, 3 * STEP, PatternOperation::Xor, pattern, cancelled, combined));
    EXPECT_FALSE(readShownBytes(buffer, 0, 3 * STEP, cancelled, read));
    EXPECT_FALSE(copyBytes(clipboard, cancelled, copied));
    EXPECT_FALSE(combined);
    EXPECT_FALSE(read);
    EXPECT_FALSE(copied);
    // Each stopped after its first step.
    EXPECT_EQ(cancelled.done(), 3 * STEP);
}

} // namespace
} // namespace tav::test
