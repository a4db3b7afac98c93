// Inserts, deletes, XORs and ANDs in the crash journal: a real child process
// that made them is killed, and its journal gives the same bytes and undo
// steps again. An XOR or AND is recorded as its pattern, however long.

#include "core/edit_buffer.h"
#include "patches/buffer_journals.h"
#include "patches/journal_files.h"
#include "source/source_opening.h"

#include "tests/support/buffer_checks.h"
#include "tests/support/child_process.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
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

    // Makes the edits in a child process that journals them, kills it (with
    // SIGKILL, as the child's buffer is never closed), and replays the one
    // journal it left into restored, opened on the same source.
    void replayAfterKill(const std::function<bool(EditBuffer&)>& edits, EditBuffer& restored) {
        {
            test::ChildProcess child([this, &edits] {
                // Kept alive until the kill: nothing here ends on its own.
                auto* buffer = new EditBuffer;
                auto* other = new EditBuffer;
                if (!buffer->open(openFileSource(sourcePath), sourcePath)) {
                    return std::vector<std::uint64_t>{0};
                }
                new BufferJournals(journalFolder, *buffer, *other);
                const bool done = edits(*buffer);
                // What a commit does first: every record written and synced.
                buffer->announceCommit();
                return std::vector<std::uint64_t>{done ? 1U : 0U};
            });
            ASSERT_TRUE(child.started());
            ASSERT_EQ(child.report(0), 1U);
        }
        const std::vector<JournalFile> journals = listJournals(journalFolder);
        ASSERT_EQ(journals.size(), 1U);
        ASSERT_TRUE(journals[0].source);
        ASSERT_TRUE(restored.open(openFileSource(sourcePath), sourcePath));
        std::string error;
        ASSERT_TRUE(replayJournal(journals[0], restored, error)) << error;
    }

    TemporaryFolder folder;
    std::string sourcePath;
    std::string journalFolder;
};

TEST_F(JournalMovesTest, AKilledChildsInsertsAndDeletesComeBack) {
    EditBuffer restored;
    ASSERT_NO_FATAL_FAILURE(replayAfterKill(
        [](EditBuffer& buffer) {
            return buffer.insertBytes(0, 2, bytesOf({0xAA, 0xBB}).data()) &&
                   buffer.addPatch(10, 1, bytesOf({0xCC}).data()) && buffer.deleteBytes(20, 5) &&
                   buffer.insertBytes(61, 1, bytesOf({0xEE}).data()) && buffer.undo() &&
                   buffer.addPatch(62, 1, bytesOf({0xDD}).data());
        },
        restored));

    // The edits as stated: AA BB before the source, CC over its byte 8,
    // its bytes 18 to 22 gone, then a zero and DD after its end.
    std::vector<Byte> expected = countingBytes(64);
    expected.insert(expected.begin(), {0xAA, 0xBB});
    expected[10] = 0xCC;
    expected.erase(expected.begin() + 20, expected.begin() + 25);
    expected.push_back(0);
    expected.push_back(0xDD);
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

TEST_F(JournalMovesTest, AKilledChildsXorAndAndComeBack) {
    EditBuffer restored;
    ASSERT_NO_FATAL_FAILURE(replayAfterKill(
        [](EditBuffer& buffer) {
            const std::vector<Byte> twoBytes = bytesOf({0xFF, 0x0F});
            const std::vector<Byte> high = bytesOf({0xF0});
            return buffer.addPatch(4, 1, bytesOf({0x10}).data()) &&
                   buffer.transformBytes(2, 8, LensOperation::Xor, twoBytes.data(), 2) &&
                   buffer.addPatch(5, 1, bytesOf({0x77}).data()) &&
                   buffer.transformBytes(60, 8, LensOperation::And, high.data(), 1);
        },
        restored));

    // The edits as stated: 10 over byte 4; bytes 2 to 9 XORed with FF 0F in
    // turn (the 10 too); 77 over byte 5; bytes 60 to 63 ANDed with F0, and
    // four zeros after the end, which the AND reached.
    std::vector<Byte> expected = countingBytes(64);
    expected[4] = 0x10;
    for (std::size_t index = 2; index < 10; ++index) {
        expected[index] = static_cast<Byte>(expected[index] ^ (index % 2 == 0 ? 0xFF : 0x0F));
    }
    const std::vector<Byte> beforeWrite = expected;
    expected[5] = 0x77;
    const std::vector<Byte> beforeAnd = expected;
    for (std::size_t index = 60; index < 64; ++index) {
        expected[index] = static_cast<Byte>(expected[index] & 0xF0);
    }
    expected.insert(expected.end(), 4, 0);
    EXPECT_EQ(readAll(restored), expected);

    ASSERT_TRUE(restored.undo());
    EXPECT_EQ(readAll(restored), beforeAnd) << "the AND and the bytes it grew are one step";
    ASSERT_TRUE(restored.undo());
    EXPECT_EQ(readAll(restored), beforeWrite);
}

TEST_F(JournalMovesTest, AnXorOfAGibibyteIsRecordedAsItsPattern) {
    const std::string large = folder.pathOf("large.bin");
    folder.writeFile("large.bin", std::vector<Byte>{});
    ASSERT_EQ(::truncate(large.c_str(), off_t{1} << 30), 0);
    EditBuffer buffer;
    EditBuffer other;
    ASSERT_TRUE(buffer.open(openFileSource(large), large));
    auto journals = std::make_unique<BufferJournals>(journalFolder, buffer, other);
    const Byte pattern = 0xFF;
    ASSERT_TRUE(buffer.transformBytes(0, Size{1} << 30, LensOperation::Xor, &pattern, 1));
    journals = nullptr; // as at a kill: the journal stays, no longer in use

    const std::vector<JournalFile> left = listJournals(journalFolder);
    ASSERT_EQ(left.size(), 1U);
    struct stat status {};
    ASSERT_EQ(::stat(left[0].path.c_str(), &status), 0);
    EXPECT_LT(status.st_size, 4096) << "the pattern, not the gibibyte";

    EditBuffer restored;
    ASSERT_TRUE(restored.open(openFileSource(large), large));
    std::string error;
    ASSERT_TRUE(replayJournal(left[0], restored, error)) << error;
    std::vector<Byte> last(16);
    ASSERT_EQ(restored.read((Size{1} << 30) - 16, 16, last.data()), 16U);
    EXPECT_EQ(last, std::vector<Byte>(16, 0xFF));
}

} // namespace
} // namespace tav
