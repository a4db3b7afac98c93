// The crash journal: it follows a buffer's patches and undos, a replay of it
// gives the same bytes and the same undo steps, it is gone when the edits
// are, and a torn or damaged file loses no more than its damaged tail.

#include "core/edit_buffer.h"
#include "patches/buffer_journals.h"
#include "patches/journal.h"
#include "patches/journal_files.h"
#include "patches/journal_format.h"
#include "source/source_opening.h"

#include "tests/support/buffer_checks.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::modeOf;
using test::readAll;
using test::TemporaryFolder;

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        sourcePath = folder.writeFile("source.bin", countingBytes(64));
        journalFolder = folder.pathOf("state/tav/journal");
    }

    void open(EditBuffer& buffer) const { ASSERT_TRUE(buffer.open(openFileSource(sourcePath), sourcePath)); }

    // The journals another program would find now (ours are locked while
    // they are written, so this looks after they are let go).
    [[nodiscard]] std::vector<JournalFile> journalsLeft() const { return listJournals(journalFolder); }

    [[nodiscard]] std::vector<std::string> journalNames() const {
        return folder.exists("state/tav/journal") ? folder.list("state/tav/journal")
                                                  : std::vector<std::string>{};
    }

    TemporaryFolder folder;
    std::string sourcePath;
    std::string journalFolder;
};

// The records' checksum is the standard CRC-32 (as zip and PNG use), so the
// journals earlier runs left keep their checksums: the check values of its
// catalogue, and a sum taken in two pieces equal to the sum of the whole.
TEST(JournalChecksum, IsTheStandardCrc32AndChainsAcrossPieces) {
    struct Case {
        std::string_view text;
        std::uint32_t expected;
    };
    for (const Case& c : {Case{"", 0x00000000U}, Case{"a", 0xE8B7BE43U}, Case{"123456789", 0xCBF43926U},
                          Case{"The quick brown fox jumps over the lazy dog", 0x414FA339U}}) {
        SCOPED_TRACE(c.text);
        const auto* bytes = reinterpret_cast<const Byte*>(c.text.data());
        EXPECT_EQ(crc32(bytes, c.text.size()), c.expected);
        const Size half = c.text.size() / 2;
        EXPECT_EQ(crc32(bytes + half, c.text.size() - half, crc32(bytes, half)), c.expected);
    }
}

TEST_F(JournalTest, AReplayGivesTheSameBytesAndTheSameUndoSteps) {
    // After the undo of the 0xD0 patch and then of the import whole, which
    // takes the bytes past the end with it: the source with A1 A2 at 1.
    std::vector<Byte> afterTwoUndos = countingBytes(64);
    afterTwoUndos[1] = 0xA1;
    afterTwoUndos[2] = 0xA2;
    std::vector<Byte> edited;
    {
        EditBuffer buffer;
        EditBuffer other;
        open(buffer);
        const auto journals = std::make_unique<BufferJournals>(journalFolder, buffer, other);
        ASSERT_TRUE(buffer.addPatch(1, 2, bytesOf({0xA1, 0xA2}).data()));
        ASSERT_TRUE(buffer.addPatch(10, 1, bytesOf({0xB0}).data()));
        ASSERT_TRUE(buffer.undo());
        // An import: three patches, one undo step, the last past the end.
        ASSERT_TRUE(buffer.addPatch(20, 1, bytesOf({0xC0}).data()));
        ASSERT_TRUE(buffer.addPatch(21, 1, bytesOf({0xC1}).data(), true));
        ASSERT_TRUE(buffer.addPatch(70, 2, bytesOf({0xC2, 0xC3}).data(), true));
        ASSERT_TRUE(buffer.addPatch(30, 1, bytesOf({0xD0}).data()));
        ASSERT_TRUE(buffer.undo());
        ASSERT_TRUE(buffer.redo()); // put back: journaled as the patch it is
        edited = readAll(buffer);
        const std::vector<std::string> names = journalNames();
        ASSERT_EQ(names.size(), 1U);
        EXPECT_EQ(modeOf(journalFolder + "/" + names[0]), 0600U);
        EXPECT_EQ(modeOf(journalFolder), 0700U);
        // While the program writes it, nobody else is offered it.
        EXPECT_TRUE(journalsLeft().empty());
        ASSERT_TRUE(buffer.undo());
        ASSERT_TRUE(buffer.undo());
        EXPECT_EQ(readAll(buffer), afterTwoUndos);
        ASSERT_TRUE(buffer.redo());
        ASSERT_TRUE(buffer.redo());
        // The program ends here without the user's word: the journal stays.
    }
    std::vector<Byte> expected = countingBytes(64);
    expected.resize(72, 0);
    expected[1] = 0xA1;
    expected[2] = 0xA2;
    expected[20] = 0xC0;
    expected[21] = 0xC1;
    expected[70] = 0xC2;
    expected[71] = 0xC3;
    expected[30] = 0xD0;
    EXPECT_EQ(edited, expected);

    const std::vector<JournalFile> journals = journalsLeft();
    ASSERT_EQ(journals.size(), 1U);
    ASSERT_TRUE(journals[0].source);
    std::string error;
    const std::optional<JournalSummary> summary = summarizeJournal(journals[0], error);
    ASSERT_TRUE(summary) << error;
    EXPECT_EQ(summary->patches, 5U);
    EXPECT_EQ(summary->damaged, 0U);
    EXPECT_EQ(compareSource(*journals[0].source), SourceMatch::Same);

    EditBuffer restored;
    open(restored);
    EXPECT_TRUE(journalIsFor(*journals[0].source, restored));
    ASSERT_TRUE(replayJournal(journals[0], restored, error)) << error;
    EXPECT_EQ(readAll(restored), expected);
    // Undo works edit by edit as it did: the 0xD0 patch, then the import whole.
    ASSERT_TRUE(restored.undo());
    ASSERT_TRUE(restored.undo());
    EXPECT_EQ(readAll(restored), afterTwoUndos);
}

// A journal of megabytes is read through a window: records that cross its
// edge, a patch larger than it, and a tail cut inside a later window are
// read as a journal of a few records is.
TEST_F(JournalTest, AJournalLargerThanTheReadWindowIsReplayedWhole) {
    sourcePath = folder.writeFile("large.bin", countingBytes(4 << 20));
    constexpr int SCATTERED = 60000; // 31 bytes a record: past a MiB
    std::vector<Byte> edited;
    {
        EditBuffer buffer;
        EditBuffer other;
        open(buffer);
        BufferJournals journals(journalFolder, buffer, other);
        std::mt19937_64 random(23);
        for (int count = 0; count < SCATTERED; ++count) {
            const auto value = static_cast<Byte>(random());
            ASSERT_TRUE(buffer.addPatch(random() % (4 << 20), 1, &value));
            if (count == SCATTERED / 2) {
                ASSERT_TRUE(buffer.addPatch(1000, std::vector<Byte>(700 << 10, 0x5A)));
            }
        }
        edited = readAll(buffer);
    }
    const std::vector<JournalFile> journals = journalsLeft();
    ASSERT_EQ(journals.size(), 1U);
    EditBuffer restored;
    open(restored);
    std::string error;
    ASSERT_TRUE(replayJournal(journals[0], restored, error)) << error;
    EXPECT_EQ(restored.patches().count(), SCATTERED + 1U);
    EXPECT_TRUE(readAll(restored) == edited);

    // Cut inside the last record: every record before it is kept.
    const std::string path = journals[0].path;
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(folder.readFile(path).size() - 5)), 0);
    EditBuffer cut;
    open(cut);
    ASSERT_TRUE(replayJournal(listJournals(journalFolder).at(0), cut, error)) << error;
    EXPECT_EQ(cut.patches().count(), SCATTERED + 0U);
}

// A typed byte's low digit rewrites its high digit's patch: the journal
// holds one record for the byte, whatever came before it.
TEST_F(JournalTest, ARewrittenByteReplacesItsOwnRecord) {
    {
        EditBuffer buffer;
        EditBuffer other;
        open(buffer);
        const auto journals = std::make_unique<BufferJournals>(journalFolder, buffer, other);
        ASSERT_TRUE(buffer.addPatch(5, 1, bytesOf({0x40}).data()));
        ASSERT_TRUE(buffer.rewriteNewestByte(5, 0x4B));
        // Then an undo is the last record when the next byte is typed.
        ASSERT_TRUE(buffer.addPatch(9, 2, bytesOf({1, 2}).data()));
        ASSERT_TRUE(buffer.undo());
        ASSERT_TRUE(buffer.addPatch(7, 1, bytesOf({0x90}).data()));
        ASSERT_TRUE(buffer.rewriteNewestByte(7, 0x9C));
        // Only a one-byte patch at that address is rewritten.
        EXPECT_FALSE(buffer.rewriteNewestByte(8, 0x11));
        ASSERT_TRUE(buffer.addPatch(8, 2, bytesOf({3, 4}).data()));
        EXPECT_FALSE(buffer.rewriteNewestByte(8, 0x11));
        ASSERT_TRUE(buffer.undo());
        EXPECT_EQ(readAll(buffer)[7], 0x9C);
    }
    const std::vector<std::string> names = journalNames();
    ASSERT_EQ(names.size(), 1U);
    const std::vector<Byte> file = folder.readFile("state/tav/journal/" + names[0]);
    std::string error;
    const std::optional<JournalContents> contents = decodeJournal(file.data(), file.size(), error);
    ASSERT_TRUE(contents) << error;
    EXPECT_FALSE(contents->torn);
    struct Record {
        bool undo;
        Address address;
        std::vector<Byte> bytes;
    };
    const std::vector<Record> expected{
        {false, 5, {0x4B}}, {false, 9, {1, 2}}, {true, 0, {}},
        {false, 7, {0x9C}}, {false, 8, {3, 4}}, {true, 0, {}},
    };
    ASSERT_EQ(contents->edits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(contents->edits[i].undo, expected[i].undo);
        if (!expected[i].undo) {
            EXPECT_EQ(contents->edits[i].address, expected[i].address);
            EXPECT_EQ(contents->edits[i].bytes, expected[i].bytes);
        }
    }
    EXPECT_EQ(contents->patchCount, 2U);
}

TEST_F(JournalTest, AFillIsJournaledAsItsPattern) {
    constexpr Size FOUR_GIB = Size{1} << 32;
    {
        EditBuffer buffer;
        EditBuffer other;
        open(buffer);
        BufferJournals journals(journalFolder, buffer, other);
        ASSERT_TRUE(buffer.addFill(8, FOUR_GIB, bytesOf({0x12, 0x34}).data(), 2));
        const std::vector<std::string> names = journalNames();
        ASSERT_EQ(names.size(), 1U);
        EXPECT_LT(folder.readFile(journalFolder + "/" + names[0]).size(), 200U);
    }
    const std::vector<JournalFile> journals = journalsLeft();
    ASSERT_EQ(journals.size(), 1U);
    ASSERT_TRUE(journals[0].source);
    EditBuffer restored;
    open(restored);
    std::string error;
    ASSERT_TRUE(replayJournal(journals[0], restored, error)) << error;
    ASSERT_EQ(restored.patches().count(), 1U);
    EXPECT_EQ(restored.size, 8 + FOUR_GIB);
    std::vector<Byte> ends(4);
    ASSERT_EQ(restored.read(6, 4, ends.data()), 4U);
    EXPECT_EQ(ends, bytesOf({6, 7, 0x12, 0x34}));
    ASSERT_EQ(restored.read(8 + FOUR_GIB - 2, 4, ends.data()), 2U);
    EXPECT_EQ(ends[0], 0x12);
    EXPECT_EQ(ends[1], 0x34);
}

TEST_F(JournalTest, TheJournalIsGoneWhenTheEditsAre) {
    struct Case {
        const char* name;
        void (*giveUp)(EditBuffer& buffer, const std::string& folder);
    };
    const Case cases[] = {
        {"undo of the last patch", [](EditBuffer& buffer, const std::string&) { buffer.undo(); }},
        {"Undo All", [](EditBuffer& buffer, const std::string&) { buffer.undoAll(); }},
        {"a save",
         [](EditBuffer& buffer, const std::string& saves) { buffer.saveToFile(saves + "/saved.bin"); }},
        {"New", [](EditBuffer& buffer, const std::string&) { buffer.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBuffer buffer;
        EditBuffer other;
        open(buffer);
        BufferJournals journals(journalFolder, buffer, other);
        ASSERT_TRUE(buffer.addPatch(3, 1, bytesOf({0x33}).data()));
        ASSERT_EQ(journalNames().size(), 1U);
        c.giveUp(buffer, folder.path());
        EXPECT_TRUE(journalNames().empty());
        // A redo after Undo All brings the edits, and so their journal, back.
        if (buffer.redo()) {
            EXPECT_EQ(journalNames().size(), 1U);
            journals.discardAll();
            EXPECT_TRUE(journalNames().empty());
        }
    }
}

// A run that gets the process id of a crashed one (after a reboot, in a pid
// namespace) must leave that run's journals alone, whatever they are named.
TEST_F(JournalTest, ANewRunNeverTouchesAJournalAnotherRunLeft) {
    const std::string left = "edits a crashed run left";
    std::vector<std::string> planted;
    folder.makeFolder("state/tav/journal");
    for (int number = 0; number < 256; ++number) {
        planted.push_back(std::to_string(::getpid()) + "-" + std::to_string(number) + ".journal");
        folder.writeFile("state/tav/journal/" + planted.back(), left);
    }
    for (int round = 0; round < 3; ++round) {
        EditBuffer buffer;
        EditBuffer other;
        open(buffer);
        BufferJournals journals(journalFolder, buffer, other);
        ASSERT_TRUE(buffer.addPatch(3, 1, bytesOf({0x33}).data()));
        EXPECT_EQ(journalNames().size(), planted.size() + 1);
        ASSERT_TRUE(buffer.undo()); // gives its own journal up
    }
    EXPECT_EQ(journalNames().size(), planted.size());
    for (const std::string& name : planted) {
        const std::vector<Byte> bytes = folder.readFile("state/tav/journal/" + name);
        ASSERT_EQ(std::string(bytes.begin(), bytes.end()), left) << name;
    }
}

// Root may run with a user's folders (sudo -E): a journal folder that is a
// link, another user's, or open to other users' writes is not written to,
// and the reason names it.
TEST_F(JournalTest, AFolderThatIsNotTheUsersOwnIsRefused) {
    struct Case {
        const char* name;
        bool needsRoot;
        void (*make)(const TemporaryFolder& folder, const std::string& journalFolder);
        const char* reason;
    };
    const Case cases[] = {
        {"a symbolic link to another folder", false,
         [](const TemporaryFolder& f, const std::string& journal) {
             f.makeFolder("state/tav");
             ASSERT_EQ(::symlink(f.makeFolder("elsewhere").c_str(), journal.c_str()), 0);
         },
         "is not a folder but a symbolic link"},
        {"writable by everyone", false,
         [](const TemporaryFolder& f, const std::string& journal) {
             f.makeFolder("state/tav/journal");
             ASSERT_EQ(::chmod(journal.c_str(), 0777), 0);
         },
         "can be written by other users"},
        {"another user's", true,
         [](const TemporaryFolder& f, const std::string& journal) {
             f.makeFolder("state/tav/journal");
             std::string why;
             const auto user = test::otherUser("tav-test-owner", why);
             ASSERT_TRUE(user) << why;
             ASSERT_EQ(::chown(journal.c_str(), user->user, user->group), 0);
         },
         "belongs to the user tav-test-owner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        TemporaryFolder fresh;
        const std::string freshJournals = fresh.pathOf("state/tav/journal");
        c.make(fresh, freshJournals);
        EditBuffer buffer;
        EditBuffer other;
        open(buffer);
        BufferJournals journals(freshJournals, buffer, other);
        EXPECT_THAT(journals.problem(), ::testing::HasSubstr(freshJournals));
        EXPECT_THAT(journals.problem(), ::testing::HasSubstr(c.reason));
        ASSERT_TRUE(buffer.addPatch(3, 1, bytesOf({0x33}).data()));
        EXPECT_TRUE(fresh.list("state/tav/journal").empty()) << "nothing written there";
        EXPECT_FALSE(fresh.exists("elsewhere") && !fresh.list("elsewhere").empty());
    }
}

// A redo that puts several patches back at once (after Undo All, or an
// import's step) journals each of them once: a replay gives the same patches
// and the same undo steps, not each twice.
TEST_F(JournalTest, ARedoOfManyPatchesJournalsEachOnce) {
    struct Case {
        const char* name;
        bool (*takeBack)(EditBuffer& buffer);
    };
    const Case cases[] = {
        {"Undo All", [](EditBuffer& buffer) { return buffer.undoAll(); }},
        {"undo of an import", [](EditBuffer& buffer) { return buffer.undo(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder fresh;
        const std::string freshJournals = fresh.pathOf("journal");
        {
            EditBuffer buffer;
            EditBuffer other;
            open(buffer);
            BufferJournals journals(freshJournals, buffer, other);
            ASSERT_TRUE(buffer.addPatch(1, 1, bytesOf({0xA1}).data()));
            ASSERT_TRUE(buffer.addPatch(2, 1, bytesOf({0xA2}).data(), true));
            ASSERT_TRUE(buffer.addPatch(3, 1, bytesOf({0xA3}).data(), true));
            ASSERT_TRUE(c.takeBack(buffer));
            ASSERT_TRUE(buffer.redo());
        }
        const std::vector<JournalFile> journals = listJournals(freshJournals);
        ASSERT_EQ(journals.size(), 1U);
        std::string error;
        const auto summary = summarizeJournal(journals[0], error);
        ASSERT_TRUE(summary) << error;
        EXPECT_EQ(summary->edits, 3U);
        EditBuffer restored;
        open(restored);
        ASSERT_TRUE(replayJournal(journals[0], restored, error)) << error;
        EXPECT_EQ(restored.patches().count(), 3U);
        ASSERT_TRUE(restored.undo());
        EXPECT_FALSE(restored.hasPatches()) << "one undo step, as it was";
    }
}

// A journal left by a run: patches 1, 2, 3 at addresses 1, 2, 3.
class LeftJournal : public JournalTest {
protected:
    void SetUp() override {
        JournalTest::SetUp();
        {
            EditBuffer buffer;
            EditBuffer other;
            open(buffer);
            BufferJournals journals(journalFolder, buffer, other);
            for (int value = 1; value <= 3; ++value) {
                ASSERT_TRUE(buffer.addPatch(static_cast<Address>(value), 1, bytesOf({0xF0 + value}).data()));
            }
        } // the records are written on the journals' thread, and all of them by the end
        journalPath = journalFolder + "/" + journalNames().at(0);
        whole = folder.readFile(journalPath);
    }

    // How many patches a replay of the journal as it is now lays.
    std::optional<Size> patchesKept() {
        const std::vector<JournalFile> journals = journalsLeft();
        if (journals.size() != 1 || !journals[0].source) {
            return std::nullopt;
        }
        EditBuffer buffer;
        open(buffer);
        std::string error;
        EXPECT_TRUE(replayJournal(journals[0], buffer, error)) << error;
        for (Address address = 1; address <= buffer.patches().count(); ++address) {
            EXPECT_EQ(readAll(buffer)[address], 0xF0 + address);
        }
        return buffer.patches().count();
    }

    std::string journalPath;
    std::vector<Byte> whole;
};

TEST_F(LeftJournal, ATornOrDamagedTailIsCutAtTheLastGoodRecord) {
    // Each patch record is 9 + 17 + 1 + 4 = 31 bytes, the last of the file.
    constexpr std::size_t RECORD = 31;
    struct Case {
        const char* name;
        std::size_t cut; // bytes taken off the end
        int flipped;     // the byte from the end whose bits are flipped, or -1
        Size kept;
    };
    const Case cases[] = {
        {"whole", 0, -1, 3},
        {"the checksum cut short", 2, -1, 2},
        {"only the head of the last record", RECORD - 9, -1, 2},
        {"one byte of the last record", RECORD - 1, -1, 2},
        {"exactly two records", RECORD, -1, 2},
        {"a changed byte in the last record", 0, 5, 2},
        {"a changed byte in the middle record", 0, static_cast<int>(RECORD) + 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Byte> damaged(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(c.cut));
        if (c.flipped >= 0) {
            damaged[damaged.size() - 1 - static_cast<std::size_t>(c.flipped)] ^= 0xFF;
        }
        folder.writeFile(journalPath, damaged);
        EXPECT_EQ(patchesKept(), std::optional<Size>(c.kept));
    }
}

// After a damaged record nothing can be restored; the summary says how
// many edits are kept and how many are lost.
TEST_F(LeftJournal, TheSummaryCountsTheEditsKeptAndThoseDamaged) {
    constexpr std::size_t RECORD = 31; // each patch record, the last three of the file
    struct Case {
        const char* name;
        std::size_t flipped; // the byte from the end whose bits are flipped
        std::size_t cut;     // bytes taken off the end
        Size edits;
        Size damaged;
    };
    const Case cases[] = {
        {"whole", 0, 0, 3, 0},
        {"the last record's checksum", 1, 0, 2, 1},
        {"the first patch's bytes", 2 * RECORD + 5, 0, 0, 3},
        {"the middle record, the last cut short", RECORD + 5, 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Byte> damaged = whole;
        if (c.flipped > 0) {
            damaged[damaged.size() - c.flipped] ^= 0xFF;
        }
        damaged.resize(damaged.size() - c.cut);
        folder.writeFile(journalPath, damaged);
        const std::vector<JournalFile> journals = journalsLeft();
        ASSERT_EQ(journals.size(), 1U);
        std::string error;
        const std::optional<JournalSummary> summary = summarizeJournal(journals[0], error);
        ASSERT_TRUE(summary) << error;
        EXPECT_EQ(summary->edits, c.edits);
        EXPECT_EQ(summary->damaged, c.damaged);
    }
}

// A listing reads a journal's start only: one far larger than the memory
// (a killed XOR of gigabytes) is still found and matched, at no cost.
TEST_F(LeftJournal, AHugeJournalIsListedByItsStart) {
    constexpr off_t SIXTY_FOUR_GIB = off_t{1} << 36;
    ASSERT_EQ(::truncate(journalPath.c_str(), SIXTY_FOUR_GIB), 0);
    const std::vector<JournalFile> journals = journalsLeft();
    ASSERT_EQ(journals.size(), 1U);
    ASSERT_TRUE(journals[0].source) << journals[0].damage;
    EXPECT_EQ(journals[0].source->name, sourcePath);
    EditBuffer buffer;
    open(buffer);
    EXPECT_TRUE(journalIsFor(*journals[0].source, buffer));
}

TEST_F(LeftJournal, JunkIsListedWithoutContentsAndNeverReplayed) {
    struct Case {
        const char* name;
        std::vector<Byte> file;
    };
    std::vector<Byte> badSource = whole;
    badSource[10] ^= 0x01; // inside the source record
    const Case cases[] = {
        {"empty", {}},
        {"another file", bytesOf({0x7F, 'E', 'L', 'F'})},
        {"the mark alone", std::vector<Byte>(whole.begin(), whole.begin() + 8)},
        {"a damaged source record", badSource},
        {"a huge length",
         [&] {
             std::vector<Byte> file(whole.begin(), whole.begin() + 8);
             file.insert(file.end(), {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F});
             return file;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeFile(journalPath, c.file);
        const std::vector<JournalFile> journals = journalsLeft();
        ASSERT_EQ(journals.size(), 1U);
        EXPECT_FALSE(journals[0].source);
        EXPECT_FALSE(journals[0].damage.empty());
    }
}

TEST_F(LeftJournal, AChangedFileNoLongerMatches) {
    const std::vector<JournalFile> before = journalsLeft();
    ASSERT_TRUE(before.at(0).source);
    EXPECT_EQ(compareSource(*before[0].source), SourceMatch::Same);
    struct Case {
        const char* name;
        void (*change)(const TemporaryFolder& folder, const std::string& path);
    };
    const Case cases[] = {
        {"rewritten longer",
         [](const TemporaryFolder& f, const std::string& path) { f.writeFile(path, countingBytes(65)); }},
        // The same length, written a second later (a clock tick can be
        // coarser than two writes in a row).
        {"rewritten in place",
         [](const TemporaryFolder& f, const std::string& path) {
             struct stat status {};
             ASSERT_EQ(::stat(path.c_str(), &status), 0);
             f.writeFile(path, countingBytes(64, 1));
             const timespec times[2] = {status.st_atim, {status.st_mtim.tv_sec + 1, status.st_mtim.tv_nsec}};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
        {"replaced by another file",
         [](const TemporaryFolder& f, const std::string& path) {
             const std::string other = f.writeFile("other.bin", countingBytes(64));
             ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
         }},
        {"deleted", [](const TemporaryFolder&, const std::string& path) { ::unlink(path.c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeFile(sourcePath, countingBytes(64));
        EditBuffer buffer;
        open(buffer);
        const std::optional<JournalSource> source = journalSourceOf(buffer);
        ASSERT_TRUE(source);
        ASSERT_EQ(compareSource(*source), SourceMatch::Same);
        c.change(folder, sourcePath);
        EXPECT_EQ(compareSource(*source), SourceMatch::Changed);
    }
}

} // namespace
} // namespace tav
