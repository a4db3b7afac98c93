// Inserts and deletes in the crash journal: a real child process that made
// them is killed, and its journal gives the same bytes and undo steps again.

#include "core/edit_buffer.h"
#include "patches/buffer_journals.h"
#include "patches/journal_files.h"
#include "source/source_opening.h"

#include "tests/support/buffer_checks.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::readAll;
using test::TemporaryFolder;

class JournalMovesTest : public ::testing::Test {
protected:
    void SetUp() override {
        sourcePath = folder.writeFile("source.bin", countingBytes(64));
        journalFolder = folder.pathOf("state/tav/journal");
    }

    // The one journal left holds edits records, and replayed into restored,
    // opened on the source, gives expected.
    void replayTheJournal(Size edits, const std::vector<Byte>& expected, EditBuffer& restored) const {
        const std::vector<JournalFile> journals = listJournals(journalFolder);
        ASSERT_EQ(journals.size(), 1U);
        std::string error;
        const std::optional<JournalSummary> summary = summarizeJournal(journals[0], error);
        ASSERT_TRUE(summary) << error;
        EXPECT_EQ(summary->edits, edits);
        ASSERT_TRUE(restored.open(openFileSource(sourcePath), sourcePath));
        ASSERT_TRUE(replayJournal(journals[0], restored, error)) << error;
        EXPECT_EQ(readAll(restored), expected);
    }

    TemporaryFolder folder;
    std::string sourcePath;
    std::string journalFolder;
};

TEST_F(JournalMovesTest, AKilledChildsInsertsAndDeletesComeBack) {
    {
        test::ChildProcess child([this] {
            // Kept alive until the kill: nothing here ends on its own.
            auto* buffer = new EditBuffer;
            auto* other = new EditBuffer;
            if (!buffer->open(openFileSource(sourcePath), sourcePath)) {
                return std::vector<std::uint64_t>{0};
            }
            new BufferJournals(journalFolder, *buffer, *other);
            const bool done = buffer->insertBytes(0, 2, bytesOf({0xAA, 0xBB}).data()) &&
                              buffer->addPatch(10, 1, bytesOf({0xCC}).data()) && buffer->deleteBytes(20, 5) &&
                              buffer->insertBytes(61, 1, bytesOf({0xEE}).data()) && buffer->undo() &&
                              buffer->addPatch(62, 1, bytesOf({0xDD}).data());
            // What a commit does first: every record written and synced.
            buffer->announceCommit();
            return std::vector<std::uint64_t>{done ? 1U : 0U};
        });
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.report(0), 1U);
    } // killed with SIGKILL here

    // The edits as stated: AA BB before the source, CC over its byte 8,
    // its bytes 18 to 22 gone, then a zero and DD after its end.
    std::vector<Byte> expected = countingBytes(64);
    expected.insert(expected.begin(), {0xAA, 0xBB});
    expected[10] = 0xCC;
    expected.erase(expected.begin() + 20, expected.begin() + 25);
    expected.push_back(0);
    expected.push_back(0xDD);

    const std::vector<JournalFile> journals = listJournals(journalFolder);
    ASSERT_EQ(journals.size(), 1U);
    ASSERT_TRUE(journals[0].source);
    EditBuffer restored;
    ASSERT_TRUE(restored.open(openFileSource(sourcePath), sourcePath));
    std::string error;
    ASSERT_TRUE(replayJournal(journals[0], restored, error)) << error;
    EXPECT_EQ(readAll(restored), expected);

    // The undo steps are the ones the child had.
    ASSERT_TRUE(restored.undo());
    expected.resize(expected.size() - 2);
    EXPECT_EQ(readAll(restored), expected);
    ASSERT_TRUE(restored.undo());
    std::vector<Byte> beforeDelete = countingBytes(64);
    beforeDelete.insert(beforeDelete.begin(), {0xAA, 0xBB});
    beforeDelete[10] = 0xCC;
    EXPECT_EQ(readAll(restored), beforeDelete);
}

TEST_F(JournalMovesTest, ARedoneStepAfterADiscardedJournalIsWrittenOnce) {
    std::vector<Byte> edited;
    {
        EditBuffer buffer;
        EditBuffer other;
        ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath));
        const auto journals = std::make_unique<BufferJournals>(journalFolder, buffer, other);
        ASSERT_TRUE(buffer.insertBytes(4, 1, bytesOf({0x44}).data()));
        ASSERT_TRUE(buffer.deleteBytes(0, 2, true));
        ASSERT_TRUE(buffer.addPatch(0, 1, bytesOf({0x99}).data(), true));
        ASSERT_TRUE(buffer.undo()); // nothing left: the journal goes
        EXPECT_TRUE(listJournals(journalFolder).empty());
        ASSERT_TRUE(buffer.redo()); // and comes back with the whole step
        edited = readAll(buffer);
    }
    std::vector<Byte> expected = countingBytes(64);
    expected.insert(expected.begin() + 4, 0x44);
    expected.erase(expected.begin(), expected.begin() + 2);
    expected[0] = 0x99;
    EXPECT_EQ(edited, expected);

    EditBuffer restored;
    ASSERT_NO_FATAL_FAILURE(replayTheJournal(3, expected, restored)) << "each edit once";
    ASSERT_TRUE(restored.undo());
    EXPECT_EQ(readAll(restored), countingBytes(64)) << "one step, as it was made";
}

// A typed byte's low digit rewrites the byte its high digit inserted or
// wrote once the layout moved: the journal keeps one record for the byte,
// and a delete or a longer edit is never rewritten.
TEST_F(JournalMovesTest, ARewrittenByteOfAMovedLayoutIsOneRecord) {
    std::vector<Byte> edited;
    {
        EditBuffer buffer;
        EditBuffer other;
        ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath));
        const auto journals = std::make_unique<BufferJournals>(journalFolder, buffer, other);
        ASSERT_TRUE(buffer.insertBytes(4, 1, bytesOf({0x40}).data()));
        ASSERT_TRUE(buffer.rewriteNewestByte(4, 0x4B));
        EXPECT_FALSE(buffer.rewriteNewestByte(5, 0x11)) << "not the inserted byte's address";
        ASSERT_TRUE(buffer.addPatch(10, 1, bytesOf({0x70}).data()));
        ASSERT_TRUE(buffer.rewriteNewestByte(10, 0x77));
        ASSERT_TRUE(buffer.insertBytes(20, 2, bytesOf({1, 2}).data()));
        EXPECT_FALSE(buffer.rewriteNewestByte(20, 0x11)) << "two bytes inserted";
        ASSERT_TRUE(buffer.deleteBytes(30, 1));
        EXPECT_FALSE(buffer.rewriteNewestByte(30, 0x11)) << "a delete has no byte";
        edited = readAll(buffer);
        buffer.announceCommit(); // every record written
    }
    std::vector<Byte> expected = countingBytes(64);
    expected.insert(expected.begin() + 4, 0x4B);
    expected[10] = 0x77;
    expected.insert(expected.begin() + 20, {1, 2});
    expected.erase(expected.begin() + 30);
    EXPECT_EQ(edited, expected);

    EditBuffer restored;
    ASSERT_NO_FATAL_FAILURE(replayTheJournal(4, expected, restored)) << "one record for each typed byte";
    // Each byte is one undo step: the delete, the two bytes, the written
    // byte, then the inserted one.
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(restored.undo());
    }
    std::vector<Byte> inserted = countingBytes(64);
    inserted.insert(inserted.begin() + 4, 0x4B);
    EXPECT_EQ(readAll(restored), inserted);
    ASSERT_TRUE(restored.undo());
    EXPECT_EQ(readAll(restored), countingBytes(64));
}

} // namespace
} // namespace tav
