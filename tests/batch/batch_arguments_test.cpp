// Addresses, lengths and process ids on script lines: whole numbers within
// 64 bits or the line fails naming the argument, and nothing may pass the
// end of the address space.

#include "tests/batch/batch_run.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs short scripts through the batch mode and checks their exit status, messages and printed
// output. The scripts meant to fail end in a save, and the source file is read back afterwards to
// show that its bytes are untouched. Numbers that are accepted are checked through what the status
// command prints for the resulting selection. The limits at the top of the address space are
// tested from both sides: ranges that must be refused, and a file placed at the highest position
// that still fits.
class BatchArgumentsTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
};

TEST_F(BatchArgumentsTest, AMalformedNumberFailsTheLineAndNamesTheArgument) {
    struct Case {
        std::string line;
        std::string message;
    };
    const std::string file = folder.writeFile("placed.bin", countingBytes(4));
    // The two long numbers are both 2^64, one more than 64 bits can hold. In 0x1O0 the middle
    // character is the letter O. A valid beginning is not enough: 12zz is refused as a whole and
    // not read as 12, and 0x without digits is no number.
    const Case cases[] = {
        {"select zz", "select: ADDRESS 'zz' is not a whole number"},
        {"select 1e3", "select: ADDRESS '1e3' is not a whole number"},
        {"select 0x1O0 1", "select: ADDRESS '0x1O0' is not a whole number"},
        {"select -1", "select: ADDRESS '-1' is not a whole number"},
        {"select 0x", "select: ADDRESS '0x' is not a whole number"},
        {"select 18446744073709551616", "select: ADDRESS '18446744073709551616' is not a whole number"},
        {"select 0x10000000000000000", "select: ADDRESS '0x10000000000000000' is not a whole number"},
        {"select 1 2k", "select: LENGTH '2k' is not a whole number"},
        {"print 1e3", "print: LENGTH '1e3' is not a whole number"},
        {"open " + file + " AT zz", "open: ADDRESS 'zz' is not a whole number"},
        {"process 1 zz", "process: ADDRESS 'zz' is not a whole number"},
        {"process 12zz", "process needs a PID: PID '12zz' is not a whole number"},
        {"process 0", "process needs a PID: PID '0' is not a whole number (decimal, or hex after 0x, below "
                      "2^64) from 1 up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Written anew for each case, so that no case sees what an earlier one left behind.
        const std::string source = folder.writeFile("in.bin", countingBytes(8));
        // If the bad line were let through, the write and the save would put 0xAA into the file
        // and the comparison below would notice.
        const BatchRun run = runScript(c.line + "\nwrite 0xAA\nsave\n", {source});
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("line 1: " + c.message));
        EXPECT_EQ(folder.readFile("in.bin"), countingBytes(8)) << "nothing after the line runs";
    }
}

TEST_F(BatchArgumentsTest, WholeNumbersInEitherBaseAreTaken) {
    const std::string source = folder.writeFile("in.bin", countingBytes(0x20));
    // 017 is decimal 17, shown as address 11 in hex; a leading zero does not mean octal. A length
    // that is left out or 0 selects no range, so those rows show the buffer's 32 bytes.
    // 18446744073709551614 is 2^64 - 2, and one byte from there ends at 2^64 - 1, which still
    // fits. The last two commands add nothing to the expected output and count only through the
    // exit status.
    const BatchRun run = runScript("select 0X10 2\nstatus\nselect 0x0a\nstatus\nselect 017 0\nstatus\n"
                                   "select 18446744073709551614 1\nprint 0x2\n",
                                   {source});
    EXPECT_EQ(run.status, 0) << run.err;
    // The size column shows a longer selection's length, else the buffer's size.
    EXPECT_EQ(run.out, "0010\t2 B\t1110h\n"
                       "000A\t32 B\tAh\n"
                       "0011\t32 B\t11h\n");
}

TEST_F(BatchArgumentsTest, NothingPassesTheEndOfTheAddressSpace) {
    struct Case {
        const char* name;
        std::string script;
        std::string message;
    };
    const std::string fifteen = folder.writeFile("fifteen.bin", countingBytes(15));
    const std::string sixteen = folder.writeFile("sixteen.bin", countingBytes(16));
    // Imported scripts number their own lines, so a message carries two numbers: the import's line
    // outside and the failing line of the imported file in parentheses.
    const std::string wrapping = folder.writeFile("wrap.tav", "select 0xFFFFFFFFFFFFFFFE 4\nfill 0x58\n");
    const std::string writing = folder.writeFile("write.tav", "select 0xFFFFFFFFFFFFFFFC\nwrite 1 2 3 4\n");
    // Reaching 2^64 exactly is already too far: 4 bytes written from 0xFFFFFFFFFFFFFFFC and 16
    // bytes placed at 0xFFFFFFFFFFFFFFF0 both end there and are refused. The other cases would
    // wrap past it, such as 4 bytes from 0xFFFFFFFFFFFFFFFE, which would end at 2^64 + 2.
    const Case cases[] = {
        {"a selection", "select 0xFFFFFFFFFFFFFFFE 4\nfill 0x58\n",
         "line 1: select: 4 bytes from 0xFFFFFFFFFFFFFFFE pass the end of the 64-bit address space"},
        {"an imported fill", "import " + wrapping + "\n",
         "line 1: Cannot import the patches! (Line 1: select: 4 bytes from 0xFFFFFFFFFFFFFFFE pass the end"},
        {"an imported write", "import " + writing + "\n",
         "line 1: Cannot import the patches! (Line 2: write: its 4 bytes pass the end"},
        {"a write at the selection", "goto 0xFFFFFFFFFFFFFFFE\nwrite 1 2 3\n",
         "line 2: Cannot write the pattern! (The 3 bytes from 0xFFFFFFFFFFFFFFFE would pass the end"},
        {"a placement", "open " + sixteen + " AT 0xFFFFFFFFFFFFFFF0\n",
         "line 1: Cannot open the file! (Placed at 0xFFFFFFFFFFFFFFF0, its 16 bytes would pass the end"},
        {"a placement at the last address", "open " + fifteen + " AT 0xffffffffffffffff\n",
         "line 1: Cannot open the file! (Placed at 0xFFFFFFFFFFFFFFFF, its 15 bytes would pass the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder.writeFile("in.bin", countingBytes(8));
        const BatchRun run = runScript(c.script + "save\n", {source});
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ(folder.readFile("in.bin"), countingBytes(8));
    }
}

// The highest byte a buffer can hold is at 2^64 - 2: a file placed to end
// there is searched up to its last byte, forward and backward.
TEST_F(BatchArgumentsTest, AFindReachesTheLastByteOfAFilePlacedAtTheTop) {
    // Placed at 0xFFFFFFFFFFFFFFF0, the 15 bytes end at 2^64 - 1, and the last one, 0x0E, lies at
    // 0xFFFFFFFFFFFFFFFE.
    const std::string fifteen = folder.writeFile("fifteen.bin", countingBytes(15));
    // The second find starts on the last byte, but its pattern begins one byte earlier, so the
    // forward search reports the end and leaves the selection alone. Only previous then finds it,
    // at 0xFFFFFFFFFFFFFFFD.
    const BatchRun run =
        runScript("open " + fifteen +
                      " AT 0xFFFFFFFFFFFFFFF0\nselect 0xFFFFFFFFFFFFFFF0\nfind 0x0E\nstatus\n"
                      "select 0xFFFFFFFFFFFFFFFE\nfind 0x0D 0x0E\nstatus\nprevious\nstatus\n",
                  {});
    // A search that finds nothing is no error: its message goes to the normal output and the
    // status stays 0.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, IsEmpty());
    // The value column reads the selection least significant byte first, so 0D 0E appears as E0Dh.
    EXPECT_EQ(run.out, "FFFFFFFFFFFFFFFE\t15 B\tEh\n"
                       "End of file/block has been reached.\n"
                       "FFFFFFFFFFFFFFFE\t15 B\tEh\n"
                       "FFFFFFFFFFFFFFFD\t2 B\tE0Dh\n");
}

} // namespace
} // namespace tav::test
