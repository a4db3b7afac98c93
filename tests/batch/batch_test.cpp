// The batch mode in-process (runBatch on string streams) on real files and
// a real child process: saved bytes, output, and the exit status rules.

#include "dialogs/process_explorer.h"
#include "batch/batch.h"
#include "tests/batch/batch_run.h"
#include "tests/support/child_process.h"
#include "tests/support/gapped_child.h"
#include "tests/support/memory_layout.h"
#include "tests/support/outside_change.h"
#include "tests/support/proc_maps.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <functional>
#include <sstream>
#include <streambuf>
#include <utility>
#include <unistd.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;

// A script read in two parts with a step between them: the step runs once
// the batch has run every line of the first part and asks for the next.
class PausedScript : public std::streambuf {
public:
    PausedScript(std::string first, std::function<void()> step, std::string second)
        : first_(std::move(first)), step_(std::move(step)), second_(std::move(second)) {
        // The get area points straight into first_, so the string must stay unchanged while the
        // stream reads it. The stream calls underflow only when these characters are used up.
        setg(first_.data(), first_.data(), first_.data() + first_.size());
    }

protected:
    // The first call runs the step and moves the get area to the second part. The next call finds
    // step_ empty and reports the end of the input.
    int_type underflow() override {
        if (step_) {
            // The exchange empties step_ before the function runs, so the step happens once, and a
            // later underflow goes on to the end-of-file return.
            std::exchange(step_, nullptr)();
            setg(second_.data(), second_.data(), second_.data() + second_.size());
            // With an empty second part there is no character to hand out, so the end is reported
            // at once. The conversion through to_int_type keeps a byte such as 0xFF apart from the
            // end-of-file value.
            return second_.empty() ? traits_type::eof() : traits_type::to_int_type(second_[0]);
        }
        return traits_type::eof();
    }

private:
    std::string first_;
    std::function<void()> step_;
    std::string second_;
};

BatchRun runPausedScript(const std::string& first, const std::function<void()>& step,
                         const std::string& second, const std::vector<std::string>& files) {
    // The first part should end with a newline. Without one, a reader collecting its last line
    // would ask for more characters in the middle of it, and the step would run before that line
    // was executed.
    PausedScript script(first, step, second);
    std::istream input(&script);
    return runInput(input, files);
}

class BatchTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
};

TEST_F(BatchTest, FillWriteXorAndSaveGiveTheExpectedFile) {
    const std::string source = folder.writeFile("in.bin", countingBytes(16));
    const std::string target = folder.pathOf("out.bin");
    const BatchRun run = runScript("# patch a copy\n"
                                   "\n"
                                   "select 2 5\n"
                                   "fill 0xAA 0xBB\n"
                                   "select 10\n"
                                   "write \"hi\"\n"
                                   "select 0x0C 4\n"
                                   "xor 0xFF\n"
                                   "select 0 2\n"
                                   "and 0x0F\n"
                                   "save " +
                                       target + "\n",
                                   {source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, IsEmpty());
    // The two-byte fill pattern repeats over the five selected bytes and is cut: AA BB AA BB AA.
    // XOR with FF turns 0C to 0F into F3 to F0. AND with 0F leaves 00 and 01 as they were, because
    // their high halves are already zero.
    EXPECT_THAT(folder.readFile("out.bin"), ElementsAre(0x00, 0x01, 0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0x07, 0x08,
                                                        0x09, 'h', 'i', 0xF3, 0xF2, 0xF1, 0xF0));
    EXPECT_EQ(folder.readFile("in.bin"), countingBytes(16)) << "the source is left alone";
}

TEST_F(BatchTest, SaveWithoutPathWritesTheBufferBackAndLowerSwitchesPanes) {
    const std::string upper = folder.writeFile("upper.bin", std::vector<std::uint8_t>{1, 2, 3});
    const std::string lower = folder.writeFile("lower.bin", std::vector<std::uint8_t>{4, 5, 6});
    // The second start file opens in the lower pane. After the switch, both the write and the save
    // without a path apply to that pane, so the first file keeps its bytes.
    const BatchRun run = runScript("lower\nwrite 0x99\nsave\n", {upper, lower});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(folder.readFile("lower.bin"), ElementsAre(0x99, 5, 6));
    EXPECT_THAT(folder.readFile("upper.bin"), ElementsAre(1, 2, 3));
}

TEST_F(BatchTest, CopyPasteUndoAndUndoAll) {
    const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1, 2, 3, 4});
    // The copy takes 01 02 and the paste at offset 3 replaces the 04, giving 1 2 3 1 2, so status
    // shows the value 1 and five bytes. The two later writes are both taken back by one undo all,
    // and the save then writes the original bytes.
    const BatchRun run = runScript("select 0 2\ncopy\nselect 3\npaste\nstatus\nundo\nstatus\n"
                                   "write 9\nwrite 8\nundo all\nsave\n",
                                   {source});
    EXPECT_EQ(run.status, 0) << run.err;
    // After the paste the buffer has grown to 5 bytes; the undo takes it back to 4.
    EXPECT_EQ(run.out, "0003\t5 B\t1h\n0003\t4 B\t4h\n");
    EXPECT_THAT(folder.readFile("in.bin"), ElementsAre(1, 2, 3, 4));
}

TEST_F(BatchTest, RedoPutsBackWhatUndoTook) {
    const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1, 2, 3, 4});
    // Two undos and one redo bring back just the first write for the first print. The next redo
    // restores the second write, undo all removes both, and a single redo returns the two together
    // for the second print.
    const BatchRun run = runScript("write 9\nselect 1\nwrite 8\nundo\nundo\nredo\nselect 0\nprint 4\n"
                                   "redo\nundo all\nredo\nprint 4\nredo\nsave\n",
                                   {source});
    EXPECT_EQ(run.status, 0) << run.err;
    // The first write is back; then Undo All is redone whole, and a redo with
    // nothing left to put back is no error.
    EXPECT_THAT(run.out, MatchesRegex("0000 09 02 03 04 +\\.\\.\\.\\.\n"
                                      "0000 09 08 03 04 +\\.\\.\\.\\.\n"));
    EXPECT_THAT(folder.readFile("in.bin"), ElementsAre(9, 8, 3, 4));
}

// find all against a plain scan of the file's bytes: random data with runs
// of overlapping matches, matches across the spans a file is read in and
// across the 4 MiB where the search goes to threads, plain and masked.
TEST_F(BatchTest, FindAllPrintsEveryMatchAsAPlainScanFindsThem) {
    // The size is 4 MiB plus five spans of 0x40000 bytes plus 123, or 5505147 bytes. It passes the
    // threading limit and ends in the middle of a span, so the final partial span is searched too.
    constexpr std::size_t SIZE = (4u << 20) + 5 * 0x40000 + 123;
    // The fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937_64 random(5);
    std::vector<std::uint8_t> data(SIZE);
    for (std::uint8_t& value : data) {
        // The random bytes are just 0, 1 or 2. The pattern 02 00 01 02 therefore turns up by
        // chance many times, while C1 occurs only where the runs below place it.
        value = static_cast<std::uint8_t>(random() % 3);
    }
    const std::vector<std::uint8_t> run{0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1};
    for (std::size_t edge = 0x40000; edge < SIZE; edge += 0x40000) {
        // The last term is the span number modulo 4, so a run starts one to four bytes before its
        // edge. At the first edge it starts two before, at the fourth one before. Being six bytes
        // long, it crosses the edge wherever it starts.
        std::copy(run.begin(), run.end(),
                  data.begin() + static_cast<std::ptrdiff_t>(edge - 1 - edge / 0x40000 % 4));
    }
    // This overlaps the run the loop put one byte before the same edge. Together they form eight
    // C1 bytes, from three before 4 MiB to four after it, which hold six overlapping matches of
    // the three-byte pattern.
    std::copy(run.begin(), run.end(), data.begin() + static_cast<std::ptrdiff_t>((4u << 20) - 3));
    // The last match then ends on the file's final byte, which a search that stops one position
    // early would miss.
    std::copy(run.begin(), run.end(), data.end() - 6);
    const std::string source = folder.writeFile("random.bin", data);
    struct Case {
        const char* input;
        std::vector<std::uint8_t> bytes;
        // A set bit here marks a bit of the pattern that may have any value. The same bit must be
        // 0 in bytes, because the scan clears it in the data before comparing.
        std::vector<std::uint8_t> wild;
    };
    const Case cases[] = {
        {"0xC1 0xC1 0xC1", {0xC1, 0xC1, 0xC1}, {0, 0, 0}},
        {"X\"C1 ?? C1 0?\"", {0xC1, 0x00, 0xC1, 0x00}, {0, 0xFF, 0, 0x0F}},
        {"X\"02 00 01 02\"", {0x02, 0x00, 0x01, 0x02}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::string expected;
        std::size_t count = 0;
        // The start moves by one byte even after a match, so overlapping matches count: a run of
        // six C1 bytes holds four matches of three. The bound lets the last start sit exactly one
        // pattern length before the end.
        for (std::size_t at = 0; at + c.bytes.size() <= data.size(); ++at) {
            bool all = true;
            for (std::size_t i = 0; i < c.bytes.size() && all; ++i) {
                // The wild bits are cleared from the data byte and the rest must be equal: 02 with
                // the mask 0F becomes 00 and matches 0?, while C1 becomes C0 and does not.
                all = (data[at + i] & ~c.wild[i]) == c.bytes[i];
            }
            if (all) {
                char line[32];
                // Offsets are padded to four digits but may be longer, as find all prints them:
                // 3FFFE takes five.
                std::snprintf(line, sizeof line, "%04zX\n", at);
                expected += line;
                ++count;
            }
        }
        // This keeps the comparison from passing on an almost empty list. The masked pattern is
        // the rarest, with 21 matches: one for each of the 21 span edges, and none for the run at
        // the end of the file, where no byte follows.
        ASSERT_GT(count, 20U);
        const BatchRun result = runScript("find all " + std::string(c.input) + "\n", {source});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, expected + std::to_string(count) + " matches\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(BatchTest, FindAllSaysOneMatchNoneAndRefusesWhatDoesNotParse) {
    const std::string source = folder.writeFile("text.bin", std::string_view("GLIBC glibc GlibC glib"));
    // Case-free text matches the three spellings at 0, 6 and 12. The last word, at 18, has only
    // four letters and the data ends there, so it is no match.
    EXPECT_EQ(runScript("find all I\"glibc\"\n", {source}).out, "0000\n0006\n000C\n3 matches\n");
    EXPECT_EQ(runScript("find all \"GLIBC\"\n", {source}).out, "0000\n1 match\n");
    EXPECT_EQ(runScript("find all \"zz\"\n", {source}).out, "0 matches\n");
    // The character in the message is counted from 1 and includes the X and the quote, so the lone
    // 4 is character 6. The output stays empty because the script stops before its status line.
    const BatchRun odd = runScript("find all X\"47 4\"\nstatus\n", {source});
    EXPECT_EQ(odd.status, 1);
    EXPECT_EQ(odd.out, "");
    EXPECT_EQ(
        odd.err,
        "tav: line 1: X\"...\" takes whole bytes, two digits each: the digit at character 6 has no second "
        "one.\n");
    // 256 is one more than a u8 can hold, so the token is refused rather than cut down to 0.
    const BatchRun range = runScript("find u8:256\n", {source});
    EXPECT_EQ(range.status, 1);
    EXPECT_THAT(range.err, HasSubstr("The value does not fit u8"));
}

// Every command that writes refuses a pattern that can only be searched,
// and the file stays as it was.
TEST_F(BatchTest, WritingCommandsRefuseAMaskedPatternAndChangeNothing) {
    // The list covers each kind of searching pattern: a whole wild byte, case-free text and half a
    // wild byte. The selection of four bytes gives the fill, the XOR and the AND something they
    // could have changed.
    for (const char* command : {"write X\"41 ??\"", "fill I\"a\"", "xor X\"4?\"", "and X\"?? 00\""}) {
        SCOPED_TRACE(command);
        const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1, 2, 3, 4});
        const BatchRun run = runScript("select 0 4\n" + std::string(command) + "\nsave\n", {source});
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("A pattern with wildcards or case-free text can only be searched."));
        EXPECT_THAT(folder.readFile("in.bin"), ElementsAre(1, 2, 3, 4));
    }
    const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1, 2, 3, 4});
    // u16be:258 gives 01 02, the same bytes the file starts with, and i8:-1 gives FF. Only the
    // third byte visibly changes, and the fourth shows that exactly three were written.
    const BatchRun typed = runScript("write u16be:258 i8:-1\nsave\n", {source});
    EXPECT_EQ(typed.status, 0) << typed.err;
    EXPECT_THAT(folder.readFile("in.bin"), ElementsAre(1, 2, 0xFF, 4)) << "the typed tokens write";
}

TEST_F(BatchTest, FindAndNextMoveThroughMatchesAndTheEndIsReportedOnTheOutput) {
    const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{0, 7, 0, 7, 0});
    // The sevens stand at 1 and 3. The second next finds nothing more, prints its message to the
    // output and leaves the selection at 3, and the run still ends with status 0. The start
    // command then goes back to offset 0.
    const BatchRun run = runScript("find 7\nstatus\nnext\nstatus\nnext\nstatus\nstart\nstatus\n", {source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0001\t5 B\t7h\n"
                       "0003\t5 B\t7h\n"
                       "End of file/block has been reached.\n"
                       "0003\t5 B\t7h\n"
                       "0000\t5 B\t0h\n");
}

TEST_F(BatchTest, PreviousFindsTheMatchBeforeTheSelection) {
    const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{0, 7, 0, 7, 0});
    // The selection goes to 1, then 3, then back to 1. Nothing matches before that, so the second
    // previous reports the start of the file and the selection stays at 1.
    const BatchRun run = runScript("find 7\nnext\nprevious\nstatus\nprevious\nstatus\n", {source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0001\t5 B\t7h\n"
                       "Start of file/block has been reached.\n"
                       "0001\t5 B\t7h\n");
}

TEST_F(BatchTest, GotoAndBookmarksDoNotMoveTheSelection) {
    const std::string source = folder.writeFile("in.bin", countingBytes(0x40));
    const BatchRun run =
        runScript("select 0x20 2\nbookmark\ngoto 0x10\nselect 5\nbookmark 7\nbookmark reset\n"
                  "status\n",
                  {source});
    EXPECT_EQ(run.status, 0) << run.err;
    // The selection made by select 5 is still there after bookmark 7 and bookmark reset. The
    // file's 0x40 bytes are shown as 64 in decimal, while the offset and the value are
    // hexadecimal.
    EXPECT_EQ(run.out, "0005\t64 B\t5h\n");
}

TEST_F(BatchTest, PrintShowsRowsLikeThePane) {
    std::vector<std::uint8_t> bytes = countingBytes(20, 0x30);
    // These two bytes test the text column: 0x20 is shown as a space and 0x7F, which is not
    // printable, as a dot.
    bytes[1] = 0x20;
    bytes[2] = 0x7F;
    const std::string source = folder.writeFile("in.bin", bytes);
    // A print without a number takes the 18 selected bytes, one full row and two more. With 100 it
    // starts at offset 16 and stops after the four bytes that are left.
    const BatchRun run = runScript("select 0 18\nprint\nselect 16\nprint 100\n", {source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0000 30 20 7F 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 0 .3456789:;<=>?\n"
                       "0010 40 41                                           @A\n"
                       "0010 40 41 42 43                                     @ABC\n");
}

TEST_F(BatchTest, UnknownCommandsAndBadArgumentsNameTheirLine) {
    struct Case {
        const char* script;
        const char* message;
        int status; // 2 for an unknown command, 1 for a bad argument
    };
    const Case cases[] = {
        {"status\n\n# fine\nfrobnicate\nstatus\n", "line 4: unknown command 'frobnicate'", 2},
        {"select\n", "line 1: select needs ADDRESS", 1},
        {"select 1 2 3\n", "line 1: select needs ADDRESS", 1},
        {"bookmark 8\n", "line 1: bookmark takes", 1},
        {"process abc\n", "line 1: process needs a PID", 1},
        {"open\n", "line 1: open needs a PATH", 1},
        {"undo twice\n", "line 1: undo takes no argument", 1},
        {"copy all\n", "line 1: copy takes no argument", 1},
        {"next 2\n", "line 1: next takes no argument", 1},
        {"status now\n", "line 1: status takes no argument", 1},
        // An input the box would do nothing with is no fill, find or go to.
        {"fill \"\"\n", "line 1: fill needs an INPUT that gives at least one byte", 1},
        {"xor\n", "line 1: xor needs an INPUT", 1},
        {"find  \n", "line 1: find needs an INPUT", 1},
        {"goto \"\n", "line 1: goto needs an INPUT", 1},
    };
    const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const BatchRun run = runScript(c.script, {source});
        EXPECT_EQ(run.status, c.status);
        EXPECT_THAT(run.err, HasSubstr(c.message));
    }
}

TEST_F(BatchTest, ErrorLinesWriteControlBytesAsEscapes) {
    // No folder of this name is created, so saving into it fails with ENOENT, and the escape byte
    // reaches the error line as part of the path.
    const std::string folderWithEscape = folder.pathOf(std::string("a\x1B[2Jb"));
    struct Case {
        const char* name;
        std::string script;
        std::string expectedError;
        int status;
    };
    // The first script contains a zero byte, so its length of 15 has to be given, or the string
    // would end after two characters. A backslash in the name is doubled, which keeps a typed
    // backslash apart from the start of an escape.
    const Case cases[] = {
        {"unknown command", std::string("fr\0b\x1B[2J\\\x7F now\n", 15),
         "tav: line 1: unknown command 'fr\\0b\\x1B[2J\\\\\\x7F'\n", 2},
        {"file name in a reason", "write 1\nsave " + folderWithEscape + "/x.bin\n",
         "tav: line 2: Cannot save the file! (Cannot create a file in the folder " + folder.path() +
             "/a\\x1B[2Jb: " + std::strerror(ENOENT) + ")\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchRun run = runScript(c.script);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.expectedError);
    }
}

// A target with a second name: a plain save fails (status 1) and says why;
// save --in-place writes it so that both names see the patch, save
// --replace leaves the other name with the old bytes.
TEST_F(BatchTest, AHardLinkedTargetNeedsInPlaceOrReplace) {
    struct Case {
        const char* save;
        int status;
        std::vector<std::uint8_t> target;
        std::vector<std::uint8_t> otherName;
    };
    const Case cases[] = {
        {"save", 1, {1, 2, 3}, {1, 2, 3}},
        {"save --in-place", 0, {0x99, 2, 3}, {0x99, 2, 3}},
        {"save --replace", 0, {0x99, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save);
        const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1, 2, 3});
        const std::string other = folder.pathOf("other.bin");
        ::unlink(other.c_str());
        // The link call fails if the second name already exists, so the one left by the case
        // before has to be unlinked first.
        ASSERT_EQ(::link(source.c_str(), other.c_str()), 0);
        const BatchRun run = runScript("write 0x99\n" + std::string(c.save) + "\n", {source});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(folder.readFile("in.bin"), c.target);
        EXPECT_EQ(folder.readFile("other.bin"), c.otherName);
        // A refused save has to name the cause, with the number of names the file has, and also
        // the option that gets past it.
        if (c.status != 0) {
            EXPECT_THAT(run.err, HasSubstr("has 2 names (hard links)"));
            EXPECT_THAT(run.err, HasSubstr("save --in-place"));
        }
        // None of the three ways to save, including the refused one, may leave a backup file
        // beside the target.
        EXPECT_FALSE(folder.exists("in.bin.tav-backup"));
    }
}

TEST_F(BatchTest, SaveRefusesAFileChangedOnDiskUnlessForced) {
    struct Case {
        OutsideChange change;
        const char* save;
        int status;
        std::vector<std::uint8_t> expectedFile;
    };
    // A forced save writes the buffer as shown, at its shown size: the patch
    // over the bytes read from the file it opened, not those the file grew by.
    const Case cases[] = {
        {OutsideChange::MovedOver, "save", 1, {7, 7, 7, 7}},
        {OutsideChange::RewrittenInPlace, "save", 1, {7, 7, 7, 7}},
        {OutsideChange::MovedOver, "save --force", 0, {0x99, 2, 3}},
        {OutsideChange::RewrittenInPlace, "save --force", 0, {0x99, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.change)) + ", " + c.save);
        const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1, 2, 3});
        const BatchRun run = runPausedScript("write 0x99\n",
                                             [&] {
                                                 changeOutside(folder, "in.bin", {7, 7, 7, 7}, c.change);
                                             },
                                             std::string(c.save) + "\nstatus\n", {source});
        EXPECT_EQ(run.status, c.status) << run.err;
        // When another file is moved over the name, the buffer still reads the file it opened, so
        // a forced save gives 99 2 3. After a rewrite in place those bytes themselves are new,
        // giving 99 7 7. Both results have three bytes although the changed file has four.
        EXPECT_EQ(folder.readFile("in.bin"), c.expectedFile);
        if (c.status != 0) {
            EXPECT_EQ(run.err,
                      "tav: line 2: The file has changed on disk since it was opened. (" + source + ")\n");
            EXPECT_THAT(run.out, IsEmpty()) << "the run ends at the refused save";
        }
    }
}

TEST_F(BatchTest, ForcedSaveTakesAPathAndNeedsNoChange) {
    const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1, 2, 3});
    // With a new path and no outside change, --force has nothing to override and the save works as
    // usual. The word after the option is taken as the path.
    const BatchRun run = runScript("write 0x42\nsave --force " + folder.pathOf("out.bin") + "\n", {source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(folder.readFile("out.bin"), ElementsAre(0x42, 2, 3));
}

TEST_F(BatchTest, AnEditWithoutItsMemoryFailsTheRunAndIsNotSaved) {
    // A selection of nearly 2^64 bytes: no machine has the memory for an
    // XOR or AND patch that size (a fill keeps only its pattern).
    struct Case {
        const char* command;
        const char* message;
    };
    const Case cases[] = {
        {"xor 0x55", "line 2: Cannot XOR the selection! ("},
        {"and 0x55", "line 2: Cannot AND the selection! ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1, 2, 3});
        const BatchRun run =
            runScript("select 2 0xFFFFFFFFFFFFFFFC\n" + std::string(c.command) + "\nsave\n", {source});
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_THAT(folder.readFile("in.bin"), ElementsAre(1, 2, 3));
    }
}

TEST_F(BatchTest, AFailureStopsTheScriptWithItsReason) {
    const std::string source = folder.writeFile("in.bin", std::vector<std::uint8_t>{1, 2});
    const BatchRun run = runScript("write 5\nopen " + folder.pathOf("missing.bin") + "\nsave\n", {source});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("line 2: Cannot open the file! ("));
    EXPECT_THAT(folder.readFile("in.bin"), ElementsAre(1, 2)) << "the lines after the failure do not run";
}

TEST_F(BatchTest, SavingANewBufferNeedsAPath) {
    // After new, the buffer belongs to no file, so a save without a path has no name to use. The
    // second run shows that a batch without start files can write into its empty buffer directly
    // and save it under a given path.
    const BatchRun noPath = runScript("new\nwrite 1 2 3\nsave\n");
    EXPECT_EQ(noPath.status, 1);
    EXPECT_EQ(noPath.err, "tav: line 3: Cannot save the file! (There is no file name to save to)\n");

    const BatchRun withPath = runScript("write 1 2 3\nsave " + folder.pathOf("new.bin") + "\n");
    EXPECT_EQ(withPath.status, 0) << withPath.err;
    EXPECT_THAT(folder.readFile("new.bin"), ElementsAre(1, 2, 3));
}

TEST_F(BatchTest, SaveWithoutPathNeverWritesAFileTheBufferDoesNotHold) {
    // The chooser would propose the last path used; a buffer that does not
    // hold that file must not be written over it.
    struct Case {
        const char* name;
        const char* steps;
    };
    // In the first case the pane held the file but was emptied, and in the second the file is open
    // in the other pane. Either way the pane being saved has no file of its own.
    const Case cases[] = {
        {"emptied by new", "new\nwrite 0x31 0x32\nsave\n"},
        {"the other, empty pane", "lower\nwrite 0x31 0x32\nsave\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string opened = folder.writeFile("opened.bin", std::vector<std::uint8_t>{1, 2, 3});
        const BatchRun run = runScript("open " + opened + "\n" + c.steps);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("Cannot save the file!"));
        EXPECT_THAT(folder.readFile("opened.bin"), ElementsAre(1, 2, 3));
    }
}

TEST_F(BatchTest, NewAndOpenDropUnsavedPatchesWithoutAsking) {
    const std::string first = folder.writeFile("first.bin", std::vector<std::uint8_t>{1});
    const std::string second = folder.writeFile("second.bin", std::vector<std::uint8_t>{2, 2});
    // The open drops the 9 and new drops the 8, and neither reaches a file, since nothing is
    // saved. The empty buffer's status has 0 B and nothing in the value column.
    const BatchRun run = runScript("write 9\nopen " + second + "\nstatus\nwrite 8\nnew\nstatus\n", {first});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0000\t2 B\t2h\n0000\t0 B\t\n");
    EXPECT_THAT(folder.readFile("first.bin"), ElementsAre(1));
    EXPECT_THAT(folder.readFile("second.bin"), ElementsAre(2, 2));
}

TEST_F(BatchTest, StartFilesThatDoNotOpenFailTheRun) {
    // The start files are opened before the script runs, so the status line is not reached and the
    // output stays empty.
    const BatchRun run = runScript("status\n", {folder.pathOf("missing.bin")});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Cannot open the file!"));
    EXPECT_THAT(run.out, IsEmpty());
}

TEST_F(BatchTest, ExploreListsTheProcessesWithThisOne) {
    const BatchRun run = runScript("explore\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // The tabs on both sides make the process id match as a whole column. Without them, 123 would
    // also be found in a row for 1234.
    EXPECT_THAT(run.out, HasSubstr("\t" + std::to_string(::getpid()) + "\t"));

    const BatchRun missing = runScript("explore no-such-process-name/\n");
    EXPECT_EQ(missing.status, 1);
    EXPECT_THAT(missing.err, HasSubstr("no-such-process-name"));
}

TEST_F(BatchTest, ExploreEntersAProcessLevel) {
    std::ostringstream path;
    const BatchRun list = runScript("explore\n");
    // The row of this process names it; entering it lists the object kinds.
    std::istringstream rows(list.out);
    std::string row;
    std::string name;
    const std::string idText = std::to_string(::getpid());
    // The id is looked for as a whole column, and the text before the row's first tab is kept as
    // the name. That name with a slash behind it is the path for the next run.
    while (std::getline(rows, row)) {
        if (row.find("\t" + idText + "\t") != std::string::npos) {
            name = row.substr(0, row.find('\t'));
        }
    }
    ASSERT_FALSE(name.empty());
    const BatchRun objects = runScript("explore " + name + "/\n");
    EXPECT_EQ(objects.status, 0) << objects.err;
    // One level down, the list begins again with a row for the way back up, followed by kinds of
    // objects instead of processes.
    EXPECT_THAT(objects.out, HasSubstr("..\t"));
    EXPECT_THAT(objects.out, HasSubstr("Modules\t"));
    EXPECT_THAT(objects.out, HasSubstr("Heaps\t"));
}

TEST_F(BatchTest, PatchesAChildProcess) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    std::ostringstream script;
    // The process id is written before std::hex because the setting stays on the stream. The
    // address, eight bytes into the writable page, comes out in hexadecimal to match its 0x
    // prefix.
    script << "process " << child.process->pid() << " 0x" << std::hex << (child.readWrite() + 8) << "\n"
           << "write 0xDE 0xAD 0xBE 0xEF\n"
           << "status\n"
           << "save\n";
    const BatchRun run = runScript(script.str());
    EXPECT_EQ(run.status, 0) << run.err;
    // Reading starts two bytes before the patch and ends two after it. The 6, 7, 12 and 13 on
    // either side show that the save wrote the four patched bytes and no others.
    EXPECT_THAT(child.process->memoryInChild(child.readWrite() + 6, 8),
                ::testing::Optional(ElementsAre(6, 7, 0xDE, 0xAD, 0xBE, 0xEF, 12, 13)));
}

// This gives an address or byte as a script takes it, with the 0x prefix, while upperHex gives the
// form the output uses, in capitals and without a prefix.
std::string hexText(std::uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

std::string upperHex(std::uint64_t value) {
    std::ostringstream text;
    text << std::uppercase << std::hex << value;
    return text.str();
}

// From the program's load address, past the gaps and the no-access page,
// find reaches the late mapping; status names it; the patch lands there.
TEST_F(BatchTest, FindsAndPatchesALateMappingOfTheWholeProcess) {
    GappedChild child = startGappedChild();
    ASSERT_TRUE(child.process->started());
    std::string marker;
    // Each byte brings its own leading space, so the text can follow the word find directly.
    for (const std::uint8_t byte : child.marker()) {
        marker += " " + hexText(byte);
    }
    const std::string script = "process " + std::to_string(child.process->pid()) + "\n" + "status\n" +
                               "find" + marker + "\n" + "status\n" + "write 0x11 0x22\n" + "save\n";
    const BatchRun run = runScript(script);
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string opened;
    std::string found;
    std::getline(lines, opened);
    std::getline(lines, found);
    const std::uint64_t load = loadAddressOf(child.process->pid());
    // The offset of 0x1000 is where a process opened without an address has its selection. The
    // search starts from there, far below the marker it must reach.
    EXPECT_THAT(opened, MatchesRegex(upperHex(load + 0x1000) + "\t.*\t.*\t.+ r..p"))
        << "opening puts the selection past the program's first page";
    EXPECT_THAT(found, MatchesRegex(upperHex(child.lateMarker()) + "\t.*\t.*\tanonymous rw-p"));
    // Two of the marker's bytes are overwritten, and the third is read back to show that the patch
    // ended there.
    EXPECT_THAT(child.process->memoryInChild(child.lateMarker(), 3),
                ::testing::Optional(ElementsAre(0x11, 0x22, child.marker()[2])));
}

// Over a live program (not this test program: a sanitized one maps
// terabytes of shadow), each ELF header it has mapped, with its mapping.
TEST_F(BatchTest, FindAllThroughAProcessNamesTheMappingOfEachMatch) {
    const auto sleeper = ChildProcess::run({"sleep", "60"});
    ASSERT_TRUE(sleeper->started());
    // 7F 45 4C 46 is the magic number at the start of every ELF file, so the program and each
    // library mapped from its beginning give a match.
    const BatchRun run =
        runScript("process " + std::to_string(sleeper->pid()) + "\nfind all X\"7F 45 4C 46\"\n");
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<std::string> rows;
    for (std::string row; std::getline(lines, row);) {
        rows.push_back(row);
    }
    // Three rows mean at least two matches plus the closing count, so the program is not the only
    // file found.
    ASSERT_GE(rows.size(), 3U);
    EXPECT_EQ(rows.back(), std::to_string(rows.size() - 1) + " matches");
    // The loop stops before the last row, which is the count and has no address. The pattern
    // accepts any write and execute flags but requires a readable, private mapping.
    for (std::size_t row = 0; row + 1 < rows.size(); ++row) {
        EXPECT_THAT(rows[row], MatchesRegex("[0-9A-F]{4,}\t.+ r..p")) << rows[row];
    }
    const std::uint64_t load = loadAddressOf(sleeper->pid());
    EXPECT_THAT(rows, ::testing::Contains(upperHex(load) + "\tsleep r--p"));
}

// A library's file placed at its load address against the process: the
// first difference is where the loader changed the library, as reading both
// by hand finds it.
TEST_F(BatchTest, ComparesALoadedLibraryWithItsFile) {
    GappedChild child = startGappedChild();
    ASSERT_TRUE(child.process->started());
    const pid_t processId = child.process->pid();
    const auto base = lowestMappingOf(processId, "libc.so.6");
    if (!base) {
        // Without a mapping of that name there is no library file to compare with, so the test is
        // skipped rather than failed.
        GTEST_SKIP() << "this test program is not linked with libc.so.6";
    }
    const std::string path = pathOfMapping(processId, "libc.so.6");
    const std::uint64_t expected = firstDifferenceFromFile(processId, path, *base);
    ASSERT_NE(expected, ~std::uint64_t{0});
    // The process is in the upper pane and the library file is placed at the same base address in
    // the lower one, so equal addresses hold matching bytes. The search runs from the lower pane.
    // The process pane then gets the expected address by a select of its own.
    const std::string script = "process " + std::to_string(processId) + "\n" + "lower\n" + "open " + path +
                               " AT " + hexText(*base) + "\n" + "select " + hexText(*base) + "\n" +
                               "find DIFFERENCE\n" + "status\n" + "upper\n" + "select " + hexText(expected) +
                               "\n" + "status\n";
    const BatchRun run = runScript(script);
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string inFile;
    std::string inProcess;
    std::getline(lines, inFile);
    std::getline(lines, inProcess);
    EXPECT_THAT(inFile, MatchesRegex(upperHex(expected) + "\t.*")) << "the file's pane found it";
    EXPECT_THAT(inProcess, MatchesRegex("[0-9A-F]+\t.*\t.*\tlibc.so.6 r..p"))
        << "the process pane names the library there";
}

TEST_F(BatchTest, AProcessThatRefusesAWriteFailsTheSave) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    std::ostringstream script;
    script << "process " << child.process->pid() << " 0x" << std::hex << child.unmapped() << "\n"
           << "write 1\n"
           << "save\n";
    const BatchRun run = runScript(script.str());
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("line 3: Cannot patch the process!"));
}

TEST_F(BatchTest, LongWorkRewritesOneProgressLineAndErasesItAtTheEnd) {
    // 64 MiB of zeros that hold no 0x41.
    const std::string path = folder.writeFile("sparse.bin", "");
    // Extending the empty file makes it read as 67108864 zero bytes without writing them. The
    // shift is done in off_t, so the size has that type from the start.
    ASSERT_EQ(::truncate(path.c_str(), off_t{64} << 20), 0);
    std::ostringstream progress;
    const BatchRun run = runScript("find 0x41\n", {path}, ProgressLineTarget{&progress, 0});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "End of file/block has been reached.\n");
    EXPECT_THAT(run.err, IsEmpty());
    // Each line starts over at the start of the line; the last one is blanked out.
    const std::string line = progress.str();
    EXPECT_THAT(line, ::testing::StartsWith("\rSearching 0%"));
    EXPECT_EQ(line.find('\n'), std::string::npos);
    // The text ends with a return, and the search for the previous one starts a character before
    // it. What follows that earlier return is the last rewrite of the line, the one that erases
    // it.
    const std::size_t lastReturn = line.find_last_of('\r', line.size() - 2);
    ASSERT_NE(lastReturn, std::string::npos);
    const std::string blanked = line.substr(lastReturn);
    // The two characters taken off the length are the returns at both ends, so everything between
    // them must be spaces. There must be at least as many as the shortest label has characters, or
    // part of it would stay visible.
    EXPECT_EQ(blanked, "\r" + std::string(blanked.size() - 2, ' ') + "\r");
    EXPECT_GE(blanked.size() - 2, std::string("Searching 0%").size());

    // Without a terminal to show it on, nothing.
    const BatchRun quiet = runScript("find 0x41\n", {path});
    EXPECT_EQ(quiet.out, "End of file/block has been reached.\n");
    EXPECT_THAT(quiet.err, IsEmpty());
}

TEST_F(BatchTest, ExportedPatchesImportOntoTheSourceAsOneUndoStep) {
    const std::string source = folder.writeFile("in.bin", countingBytes(16));
    // The source has 16 bytes and the result 17: the h replaces the byte at offset 15 and the i is
    // appended. An import therefore has to carry growth as well as changes.
    const std::vector<std::uint8_t> patched{0x00, 0xAA, 0xAA, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                            0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 'h',  'i'};
    // The format is named only for the export, and the import recognises it from the file. The
    // path contains a space, so both commands must take it whole, and the export must still split
    // off the format behind it.
    for (const char* format : {"ips", "ips32", "script"}) {
        SCOPED_TRACE(format);
        const BatchRun made = runScript("select 1 2\nfill 0xAA\nselect 15\nwrite \"hi\"\nexport " +
                                            folder.pathOf("patch file") + " " + format + "\n",
                                        {source});
        ASSERT_EQ(made.status, 0) << made.err;
        const BatchRun used = runScript(
            "import " + folder.pathOf("patch file") + "\nsave " + folder.pathOf("out.bin") + "\n", {source});
        ASSERT_EQ(used.status, 0) << used.err;
        EXPECT_EQ(folder.readFile("out.bin"), patched);
    }
    // One undo takes the whole import back.
    const BatchRun undone = runScript("import " + folder.pathOf("patch file") + "\nundo\nsave " +
                                          folder.pathOf("undone.bin") + "\n",
                                      {source});
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(folder.readFile("undone.bin"), countingBytes(16));
}

TEST_F(BatchTest, ExportAndImportFailuresEndTheRunWithTheirReason) {
    const std::string source = folder.writeFile("in.bin", countingBytes(16));
    // The five letters are the IPS header, and a record then starts with a three-byte offset. Only
    // one byte follows, so the data ends in the middle of the first record.
    const std::string junk =
        folder.writeFile("junk.ips", std::vector<std::uint8_t>{'P', 'A', 'T', 'C', 'H', 0});
    const BatchRun nothing = runScript("export " + folder.pathOf("p.ips") + "\n", {source});
    EXPECT_EQ(nothing.status, 1);
    EXPECT_THAT(nothing.err, HasSubstr("line 1: Cannot export the patches! (The buffer has no patches.)"));
    const BatchRun bad = runScript("write 0x11\nimport " + junk + "\n", {source});
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.err, HasSubstr("line 2: Cannot import the patches! (The file ends inside the record"));
    EXPECT_EQ(runScript("export\n", {source}).status, 1) << "a missing argument is a bad argument";
}

TEST_F(BatchTest, InspectPrintsEveryTypeAtTheSelectionStart) {
    const std::string source = folder.writeFile("in.bin", bytesOf({1, 2, 3, 4, 5, 6, 7, 8}));
    const BatchRun run = runScript("inspect\nselect 7\ninspect\n", {source});
    EXPECT_EQ(run.status, 0) << run.err;
    // The first two bytes are 01 02: low byte first that is 1 + 2 * 256 = 513, high byte first 256
    // + 2 = 258. As UTF-16 the same 0x0201 is one character, printed as the UTF-8 bytes C8 81. The
    // 32-bit time is 67305985 seconds, or 779 days and 385 seconds after the start of 1970.
    EXPECT_EQ(run.out,
              "u8\t1\n"
              "i8\t1\n"
              "u16le\t513\n"
              "u16be\t258\n"
              "i16le\t513\n"
              "i16be\t258\n"
              "u32le\t67305985\n"
              "u32be\t16909060\n"
              "i32le\t67305985\n"
              "i32be\t16909060\n"
              "u64le\t578437695752307201\n"
              "u64be\t72623859790382856\n"
              "i64le\t578437695752307201\n"
              "i64be\t72623859790382856\n"
              "f32le\t1.53998961e-36\n"
              "f32be\t2.38793926e-38\n"
              "f64le\t5.447603722011605e-270\n"
              "f64be\t8.2078803991318393e-304\n"
              "utf8\tU+0001\n"
              "utf16le\t\xC8\x81\n"
              "time32le\t1972-02-19 00:06:25 UTC\n"
              "time64le\tout of range\n"
              "binary\t00000001\n"
              // At the last byte only the one-byte types have a value.
              "u8\t8\ni8\t8\nu16le\t\nu16be\t\ni16le\t\ni16be\t\nu32le\t\nu32be\t\ni32le\t\ni32be\t\n"
              "u64le\t\nu64be\t\ni64le\t\ni64be\t\nf32le\t\nf32be\t\nf64le\t\nf64be\t\n"
              "utf8\tU+0008\nutf16le\t\ntime32le\t\ntime64le\t\nbinary\t00001000\n");
}

TEST_F(BatchTest, InspectWithATypeAndValueWritesThatRowsBytes) {
    const std::string source = folder.writeFile("in.bin", countingBytes(8));
    const std::string target = folder.pathOf("out.bin");
    // -1.5 as a big-endian float is BF C0 00 00 and fills offsets 2 to 5. The euro sign is U+20AC,
    // stored low byte first as AC 20 at 6 and 7, so both values end exactly within the eight
    // bytes.
    const BatchRun run = runScript("select 2\ninspect f32be -1.5\nselect 6\ninspect utf16le \xE2\x82\xAC\n"
                                   "save " +
                                       target + "\n",
                                   {source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.readFile("out.bin"), bytesOf({0x00, 0x01, 0xBF, 0xC0, 0x00, 0x00, 0xAC, 0x20}));

    // 200 is above the i8 limit of 127. The refusal stops the script before its save, so the
    // target must still hold what the first run wrote.
    const BatchRun refused = runScript("inspect i8 200\nsave " + target + "\n", {source});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "tav: line 1: The value does not fit i8: it takes a whole number from -128 to 127, "
              "or 0x and at most 2 hex digits.\n");
    EXPECT_EQ(folder.readFile("out.bin"), bytesOf({0x00, 0x01, 0xBF, 0xC0, 0x00, 0x00, 0xAC, 0x20}));

    // One case names a type that does not exist, the other a valid type without a value. Both get
    // the usage message, unlike a value that is out of range.
    for (const char* malformed : {"inspect u24le 5\n", "inspect u8\n"}) {
        SCOPED_TRACE(malformed);
        const BatchRun bad = runScript(malformed, {source});
        EXPECT_EQ(bad.status, 1) << "a malformed argument";
        EXPECT_THAT(bad.err, HasSubstr("inspect takes nothing, or a TYPE as inspect lists them and a VALUE"));
    }
}

// A row that shows nothing because the data ends too soon takes nothing
// either: the value would grow the file by bytes the row never showed.
TEST_F(BatchTest, InspectRefusesAValuePastTheEndOfTheData) {
    const std::string source = folder.writeFile("in.bin", countingBytes(4));
    const BatchRun rows = runScript("select 2\ninspect\n", {source});
    EXPECT_THAT(rows.out, HasSubstr("u32le\t\n")) << "the row shows nothing there";
    const BatchRun refused = runScript("select 2\ninspect u32le 5\nsave\n", {source});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tav: line 2: The data ends 2 bytes after the selection start: u32le needs 4, so "
                           "nothing was written.\n");
    // Two bytes are left from offset 2, just enough for u16le. The value 0x0102 is stored low byte
    // first as 02 01, so the file changes only in its last byte and does not grow.
    const BatchRun fits = runScript("select 2\ninspect u16le 0x0102\nsave\n", {source});
    EXPECT_EQ(fits.status, 0) << fits.err;
    EXPECT_THAT(folder.readFile("in.bin"), ElementsAre(0x00, 0x01, 0x02, 0x01));
}

TEST_F(BatchTest, ACopyWithoutItsMemorySaysWhy) {
    const std::string source = folder.writeFile("in.bin", countingBytes(4));
    const BatchRun run = runScript("select 2 0xFFFFFFFFFFFFFFFC\ncopy\n", {source});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("tav: line 2: Cannot copy the data! (") + std::strerror(ENOMEM) + ")\n");
}

// A process that ends after it was opened: a search says so instead of
// passing for one that reached the end, and opening it again says it has
// exited rather than "No such file or directory".
TEST_F(BatchTest, AProcessThatEndedSaysSo) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    const std::string pid = std::to_string(child.process->pid());
    const BatchRun search = runPausedScript("process " + pid + "\n", [&] { child.process->stop(); },
                                            "find 0x12 0x34 0x56 0x78\n", {});
    EXPECT_EQ(search.status, 1);
    EXPECT_THAT(search.out, Not(HasSubstr("End of file/block")));
    EXPECT_THAT(search.err, HasSubstr("line 2: Cannot search on: the process has ended. (Process " + pid));
    EXPECT_THAT(search.err, HasSubstr("has ended; its memory can no longer be read.)"));

    const BatchRun reopened = runScript("process " + pid + "\n");
    EXPECT_EQ(reopened.status, 1);
    EXPECT_THAT(reopened.err, HasSubstr("Cannot open the process! (Process " + pid +
                                        " has exited (no process runs with that id))"));
}

TEST_F(BatchTest, HashPrintsTheSelectionsDigestWithItsPatches) {
    const std::string source = folder.writeFile("in.bin", std::string_view("abc"));
    // The digests of "abc" that the algorithms' standards and tools give.
    const BatchRun run = runScript("select all\nhash md5\nhash sha1\nhash sha256\nhash crc32\nhash xxh64\n"
                                   "select 1\nwrite \"B\"\nselect all\nhash md5\n",
                                   {source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "900150983cd24fb0d6963f7d28e17f72\n"
                       "a9993e364706816aba3e25717850c26c9cd0d89d\n"
                       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n"
                       "352441c2\n"
                       "44bc2cf5ad770999\n"
                       // md5sum of "aBc"
                       "dbbbbe4975e026e04a687871f296a2b2\n");

    const BatchRun bad = runScript("hash sha3\n", {source});
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.err, HasSubstr("line 1: hash takes one of md5, sha1, sha256"));
}

TEST_F(BatchTest, EntropyPrintsEachBlockOfTheSelection) {
    // 0 0 0 0 | 0 1 2 3 | 7 7 (the last block cut by the data's end)
    const std::string source = folder.writeFile("in.bin", bytesOf({0, 0, 0, 0, 0, 1, 2, 3, 7, 7}));
    // The selection of 100 bytes reaches past the data, and the rows stop with it. A block of
    // equal bytes has 0 bits per byte and four different bytes have 2. Without a size, the
    // selection of four bytes is printed as one block.
    const BatchRun run = runScript("select 0 100\nentropy 4\nselect 2 4\nentropy\n", {source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0000\t0.000\n0004\t2.000\n0008\t0.000\n"
                       // 0 0 0 1: -(3/4 log2 3/4 + 1/4 log2 1/4)
                       "0002\t0.811\n");
    // A block size of zero and a second argument are both refused.
    for (const char* bad : {"entropy 0\n", "entropy 4 8\n"}) {
        EXPECT_EQ(runScript(bad, {source}).status, 1) << bad;
    }
}

TEST_F(BatchTest, CopyAsPrintsTheSelectionAsSourceText) {
    const std::string source = folder.writeFile("in.bin", bytesOf({0x7F, 'E', 'L', 'F', 0x02}));
    // The selection leaves out the fifth byte, so 02 must not appear in any form and the C array
    // has the length 4. The Python text keeps printable letters and escapes only 7F.
    const BatchRun run = runScript("select 0 4\ncopy as hex\ncopy as c\ncopy as python\n", {source});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "7F454C46\nunsigned char data[4] = {\n    0x7F, 0x45, 0x4C, 0x46\n};\nb\"\\x7fELF\"\n");
    const BatchRun bad = runScript("copy as java\n", {source});
    EXPECT_EQ(bad.status, 1);
    EXPECT_THAT(bad.err, HasSubstr("copy as takes one of c, python, base64, hex, go, rust"));
}

TEST_F(BatchTest, DisassemblePrintsInstructionsFromTheSelectionStart) {
    // An AArch64 ELF header, then "ret" at 0x14; and plain x86-64 code.
    std::vector<std::uint8_t> elf{0x7F, 'E', 'L', 'F', 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 183, 0};
    elf.insert(elf.end(), {0xC0, 0x03, 0x5F, 0xD6});
    const std::string arm = folder.writeFile("arm.elf", elf);
    const std::string code = folder.writeFile("code.bin", bytesOf({0x55, 0x48, 0x89, 0xE5, 0xC3}));

    // Five instructions are asked for but only four bytes are left, so one row is printed. The
    // first command gets its instruction set from the ELF header. The second file is bare code, so
    // x86-64 is named, and its lengths of 1, 3 and 1 give the offsets 0, 1 and 4.
    const BatchRun run = runScript("select 0x14\ndisassemble 5\nlower\ndisassemble 3 x86-64\n", {arm, code});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "0014\tC0 03 5F D6\tret\n"
                       "0000\t55\tpush rbp\n"
                       "0001\t48 89 E5\tmov rbp, rsp\n"
                       "0004\tC3\tret\n");
    // A count of zero, a count that is no number and an unknown instruction set all end with the
    // same usage message.
    for (const char* bad : {"disassemble 0\n", "disassemble x\n", "disassemble 3 z80\n"}) {
        const BatchRun refused = runScript(bad, {code});
        EXPECT_EQ(refused.status, 1) << bad;
        EXPECT_THAT(refused.err, HasSubstr("disassemble takes N")) << bad;
    }
}

} // namespace
} // namespace tav::test
