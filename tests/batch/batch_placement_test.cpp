// Walks near a placed file and past a file's end: every search, print and
// save sees the same bytes. A file placed at an address is searched from
// below it too, and the zeros a patch past the end leaves are data.

#include "tests/batch/batch_run.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

using Bytes = std::vector<std::uint8_t>;

class BatchPlacementTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
};

TEST_F(BatchPlacementTest, AFindFromBelowAPlacedFileFindsInIt) {
    const std::string file = folder.writeFile("hello.txt", "hello world");
    const BatchRun run =
        runScript("open " + file + " AT 0x1000\nselect 0\nfind \"world\"\nstatus\nselect 0\nprint 2\n", {});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith("1006\t")) << run.out;
    EXPECT_THAT(run.out, Not(HasSubstr("End of file/block")));
}

// Above the placement both panes hold the same bytes; below it only the
// upper one has data. Find previous from within 16 KiB above the placement
// finds the highest byte below it, not one where the two agree.
TEST_F(BatchPlacementTest, FindPreviousDifferenceNearAPlacedFileFindsOnlyRealOnes) {
    const Bytes whole = countingBytes(0x6000);
    const std::string upper = folder.writeFile("whole.bin", whole);
    const std::string lower = folder.writeFile("tail.bin", Bytes(whole.begin() + 0x1000, whole.end()));
    const BatchRun run = runScript("lower\nopen " + lower +
                                       " AT 0x1000\nupper\nselect 0x3000\nfind DIFFERENCE\nstatus\n"
                                       "previous\nstatus\n",
                                   {upper});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("End of file/block has been reached.\n3000\t")) << run.out;
    EXPECT_THAT(run.out, HasSubstr("\n0FFF\t")) << run.out;
}

// A write 64 KiB past the end of an 8-byte file leaves a gap of zeros that a
// save writes; every walk sees them: Find forward and backward, the
// difference search and print.
TEST_F(BatchPlacementTest, TheGapAPatchPastTheEndLeavesIsZerosToEveryWalk) {
    const std::string short_ = folder.writeFile("short.bin", countingBytes(8, 1));
    const std::string saved = folder.pathOf("saved.bin");
    const BatchRun made = runScript("select 0x10000\nwrite 0x41\nsave " + saved + "\n", {short_});
    ASSERT_EQ(made.status, 0) << made.err;
    Bytes expected = countingBytes(8, 1);
    expected.resize(0x10000, 0);
    expected.push_back(0x41);
    ASSERT_EQ(folder.readFile("saved.bin"), expected) << "the save writes the gap as zeros";

    struct Case {
        const char* name;
        std::string script;
        std::string out;
    };
    const Case cases[] = {
        {"find forward", "select 4\nfind 0 0 0x41\nstatus\n", "FFFE\t3 B\t410000h\n"},
        {"print in the gap", "select 0x8000\nprint 4\n",
         "008000 00 00 00 00                                     ....\n"},
        {"no difference from the saved copy", "find DIFFERENCE\n", "End of file/block has been reached.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchRun run = runScript("select 0x10000\nwrite 0x41\n" + c.script, {short_, saved});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.err, IsEmpty());
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
    }
    // Find previous of a zero from the patch: the gap's last byte.
    const BatchRun previous =
        runScript("select 0x10000\nwrite 0x41\nfind 0\nselect 0x10000\nprevious\nstatus\n", {short_});
    EXPECT_EQ(previous.status, 0) << previous.err;
    EXPECT_THAT(previous.out, HasSubstr("FFFF\t")) << previous.out;
}

} // namespace
} // namespace tav::test
