// The batch mode's align, differences and unalign over real files, a placed
// file and a real process.

#include "tests/batch/batch_run.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

namespace tav::test {
namespace {

using ::testing::HasSubstr;

TEST(AlignBatch, DifferencesListTheEditsWithEachFilesAddresses) {
    TemporaryFolder folder;
    std::vector<std::uint8_t> a = countingBytes(70000);
    for (std::size_t at = 0; at < a.size(); ++at) {
        a[at] = static_cast<std::uint8_t>(a[at] ^ (at * 7919 >> 8)); // no short period to pair by mistake
    }
    std::vector<std::uint8_t> b(a.begin(), a.begin() + 0x1000);
    b.insert(b.end(), {0xEE, 0xEE, 0xEE});                     // inserted at 0x1000
    b.insert(b.end(), a.begin() + 0x1000, a.begin() + 0x8000); // then 0x8000-0x80FF deleted
    b.insert(b.end(), a.begin() + 0x8100, a.begin() + 0x9000);
    b.insert(b.end(), {0x01, 0x02}); // two bytes changed at 0x9000
    b.insert(b.end(), a.begin() + 0x9002, a.end());
    const std::string upper = folder.writeFile("a.bin", a);
    const std::string lower = folder.writeFile("b.bin", b);
    const BatchRun run = runScript("align\ndifferences\n", {upper, lower});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "inserted\t1000\t0\t1000\t3\n"
                       "deleted\t8000\t100\t8003\t0\n"
                       "changed\t9000\t2\t8F03\t2\n");

    // Placed at an address, a file's differences use its addresses.
    const BatchRun placed =
        runScript("upper\nopen " + upper + " AT 0x10000\nalign\ndifferences\n", {upper, lower});
    EXPECT_EQ(placed.status, 0) << placed.err;
    EXPECT_THAT(placed.out, HasSubstr("inserted\t11000\t0\t1000\t3\n"));

    const BatchRun unaligned = runScript("align\nunalign\ndifferences\n", {upper, lower});
    EXPECT_EQ(unaligned.status, 1);
    EXPECT_THAT(unaligned.err, HasSubstr("line 3: the panes are not aligned"));
    EXPECT_EQ(runScript("align 4\n", {upper, lower}).status, 1);
}

// While aligned, next and previous after find DIFFERENCE step from
// difference to difference, each pane selecting its own side; an edit makes
// the list stale, and the next step aligns again.
TEST(AlignBatch, FindDifferenceStepsThroughTheAlignmentInBothPanes) {
    TemporaryFolder folder;
    std::vector<std::uint8_t> a(70000);
    for (std::size_t at = 0; at < a.size(); ++at) {
        a[at] = static_cast<std::uint8_t>(at ^ (at * 7919 >> 8));
    }
    std::vector<std::uint8_t> b(a.begin(), a.begin() + 0x1000);
    b.insert(b.end(), {0xEE, 0xEE, 0xEE});
    b.insert(b.end(), a.begin() + 0x1000, a.begin() + 0x8000);
    b.insert(b.end(), a.begin() + 0x8100, a.end());
    const std::string upper = folder.writeFile("a.bin", a);
    const std::string lower = folder.writeFile("b.bin", b);
    const auto positions = [](const std::string& out) {
        std::vector<std::string> firsts;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            firsts.push_back(line.substr(0, line.find('\t')));
        }
        return firsts;
    };
    const BatchRun run = runScript("align\nfind DIFFERENCE\nstatus\nlower\nstatus\n"
                                   "upper\nnext\nstatus\nlower\nstatus\n"
                                   "previous\nstatus\nupper\nstatus\n",
                                   {upper, lower});
    EXPECT_EQ(run.status, 0) << run.err;
    // The insert: one byte at 0x1000 above, its three bytes below; the
    // delete: its 0x100 bytes above, one byte at 0x8003 below; back again
    // from the lower pane's side.
    EXPECT_THAT(positions(run.out), ::testing::ElementsAre("1000", "1000", "8000", "8003", "1000", "1000"));

    // Aligned again, the new change at 5 comes first; the step goes on from
    // the selection at 5 to the insert after it.
    const BatchRun edited =
        runScript("align\nselect 5\nwrite 0x33\nfind DIFFERENCE\nstatus\ndifferences\n", {upper, lower});
    EXPECT_EQ(edited.status, 0) << edited.err;
    EXPECT_EQ(positions(edited.out).front(), "1000");
    EXPECT_EQ(edited.out.substr(edited.out.find('\n') + 1), "changed\t5\t1\t5\t1\n"
                                                            "inserted\t1000\t0\t1000\t3\n"
                                                            "deleted\t8000\t100\t8003\t0\n");
    const BatchRun stale = runScript("align\nselect 5\nwrite 0x33\ndifferences\n", {upper, lower});
    EXPECT_EQ(stale.status, 1);
    EXPECT_THAT(stale.err, HasSubstr("line 4: the panes have changed since they were aligned"));
}

TEST(AlignBatch, AProcessIsNotAligned) {
    TemporaryFolder folder;
    const std::string file = folder.writeFile("a.bin", countingBytes(100));
    const BatchRun run = runScript("lower\nprocess " + std::to_string(::getpid()) + "\nalign\n", {file});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("is a process"));
}

} // namespace
} // namespace tav::test
