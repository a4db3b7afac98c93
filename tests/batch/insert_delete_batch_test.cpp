// Inserting and deleting bytes from the batch mode on real files and a real
// child process, and what follows the moved bytes in the shell: the named
// bookmarks and the Find All list.

#include "commands/layout_follow.h"
#include "commands/named_bookmarks.h"
#include "commands/pane_operations.h"
#include "tests/batch/batch_run.h"
#include "tests/commands/shell_fixture.h"
#include "tests/support/child_process.h"

#include <gmock/gmock.h>

namespace tav::test {
namespace {

using ::testing::HasSubstr;

TEST(InsertDeleteBatch, InsertDeleteAndWriteSaveTheNewLayout) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("ten.bin", countingBytes(10));
    const std::string saved = folder.pathOf("saved.bin");
    const BatchRun run = runScript("select 2\n"
                                   "insert 0xA1A0\n" // before byte 2: A0 A1
                                   "status\n"
                                   "select 6 3\n" // source bytes 4, 5, 6
                                   "delete\n"
                                   "status\n"
                                   "select 0\n"
                                   "write 0xEE\n"
                                   "select 9\n"
                                   "insert 0xFF\n" // after the last byte
                                   "save " +
                                       saved + "\n",
                                   {path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.readFile("saved.bin"), bytesOf({0xEE, 1, 0xA0, 0xA1, 2, 3, 7, 8, 9, 0xFF}));
    EXPECT_EQ(folder.readFile("ten.bin"), countingBytes(10)) << "the source is never written";
    // The inserted bytes are selected, then the byte after the deleted ones.
    EXPECT_THAT(run.out, HasSubstr("0002\t2 B\t"));
    EXPECT_THAT(run.out, HasSubstr("0006\t9 B\t7h\n"));
}

TEST(InsertDeleteBatch, UndoAndRedoTakeThemBackAndForth) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("ten.bin", countingBytes(10));
    const std::string saved = folder.pathOf("saved.bin");
    const BatchRun run = runScript(
        "select 0 4\ndelete\nselect 0\ninsert 0x55\nundo\nundo\nredo\nsave " + saved + "\n", {path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.readFile("saved.bin"), bytesOf({4, 5, 6, 7, 8, 9}));
}

// The exported script of moved bytes, run by the batch mode on a copy of
// the file, makes what the edits made.
TEST(InsertDeleteBatch, AnExportedScriptReplaysTheMovesOnACopy) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("forty.bin", countingBytes(40));
    const std::string copy = folder.writeFile("copy.bin", countingBytes(40));
    const std::string script = folder.pathOf("moves.tav");
    const BatchRun edits = runScript("select 0\ninsert 0xC1C0\n" // C0 C1 before byte 0
                                     "select 10 5\ndelete\n"     // source bytes 8 to 12
                                     "select 12\nwrite 0xEE\n"   // over source byte 15
                                     "select 33 4\ndelete\n"     // the last four bytes
                                     "export " +
                                         script + "\n",
                                     {path});
    ASSERT_EQ(edits.status, 0) << edits.err;
    std::vector<Byte> expected = bytesOf({0xC0, 0xC1});
    for (int value = 0; value < 36; ++value) {
        if (value < 8 || value > 12) {
            expected.push_back(static_cast<Byte>(value));
        }
    }
    expected[12] = 0xEE;
    const std::vector<Byte> lines = folder.readFile("moves.tav");
    const std::string saved = folder.pathOf("saved.bin");
    const BatchRun replay =
        runScript(std::string(lines.begin(), lines.end()) + "save " + saved + "\n", {copy});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(folder.readFile("saved.bin"), expected);
}

TEST(InsertDeleteBatch, ModeTakesInsertOrOverwriteOnly) {
    TemporaryFolder folder;
    const std::string path = folder.writeFile("ten.bin", countingBytes(10));
    EXPECT_EQ(runScript("mode insert\nmode overwrite\n", {path}).status, 0);
    const BatchRun wrong = runScript("mode sideways\n", {path});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_THAT(wrong.err, HasSubstr("insert|overwrite"));
}

TEST(InsertDeleteBatch, AProcessRefusesEachWithStatusOne) {
    ChildProcess child([] { return std::vector<std::uint64_t>{0}; });
    ASSERT_TRUE(child.started());
    const std::string process = "process " + std::to_string(child.pid()) + "\n";
    for (const char* line : {"insert 0x90\n", "delete\n", "mode insert\n"}) {
        const BatchRun run = runScript(process + line);
        EXPECT_EQ(run.status, 1) << line;
        EXPECT_THAT(run.err, HasSubstr("cannot grow or shrink")) << line;
    }
    EXPECT_EQ(runScript(process + "mode overwrite\n").status, 0) << "overwriting always works";
}

class MovedMarksTest : public ShellTest {};

TEST_F(MovedMarksTest, NamedBookmarksAndFoundMatchesFollowTheirBytes) {
    const std::string path = folder.writeFile("data.bin", countingBytes(64));
    ASSERT_TRUE(openFileInActivePane(state, ui, path));
    BufferPane& pane = state.upperPane;
    state.namedBookmarks(pane) = {{0x08, 4, "before", 0}, {0x20, 8, "after", 0}, {0x11, 2, "deleted", 0}};
    MatchList& matches = state.matches(pane);
    matches.ran = true;
    matches.length = 2;
    matches.rows = {0x04, 0x0F, 0x12, 0x30};
    matches.count = 4;

    ASSERT_TRUE(pane.insertBytes(0x10, 4, bytesOf({1, 2, 3, 4}).data()));
    EXPECT_EQ(matches.rows, (std::vector<Address>{0x04, 0x0F, 0x16, 0x34}));
    ASSERT_TRUE(pane.deleteBytes(0x14, 4)); // the source's 0x10..0x13
    EXPECT_EQ(matches.rows, (std::vector<Address>{0x04, 0x0F, 0x30})) << "0x12 lost its bytes";
    EXPECT_EQ(matches.count, 3u);
    const auto& bookmarks = state.namedBookmarks(pane);
    EXPECT_EQ(bookmarks[0].address, 0x08u);
    EXPECT_EQ(bookmarks[1].address, 0x20u);
    EXPECT_EQ(bookmarks[2].address, 0x14u) << "marks where its bytes were";
    EXPECT_EQ(bookmarks[2].length, 1u);

    // Undo moves them back; taking the inserted bytes out again takes the
    // match at 0x0F with them, as it spans their first one.
    ASSERT_TRUE(pane.undo());
    ASSERT_TRUE(pane.undo());
    EXPECT_EQ(matches.rows, (std::vector<Address>{0x04, 0x30}));
    EXPECT_EQ(bookmarks[1].address, 0x20u);
}

} // namespace
} // namespace tav::test
