// Restoring the edits a killed run left: the question at open and its
// answers, a file that changed since, Recover Edits, and Exit giving edits up.

#include "commands/commands.h"
#include "commands/pane_operations.h"
#include "commands/recovery.h"
#include "commands/status.h"
#include "tests/support/ordinary_user.h"
#include "tests/commands/shell_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class RecoveryTest : public ShellTest {
protected:
    void SetUp() override {
        journalFolder = folder.pathOf("journal");
        path = folder.writeFile("data.bin", countingBytes(16));
        // A run that patched bytes 1 and 2 and was killed: its journal stays.
        AppState killed;
        startJournals(killed, journalFolder);
        killed.activePane = &killed.upperPane;
        ASSERT_TRUE(killed.upperPane.open(openFileSource(path), path));
        ASSERT_TRUE(killed.upperPane.addPatch(1, 1, bytesOf({0xA1}).data()));
        ASSERT_TRUE(killed.upperPane.addPatch(2, 1, bytesOf({0xA2}).data()));
        killed.journals.reset();
        ASSERT_EQ(journalsLeft(), 1U);

        startJournals(state, journalFolder);
        state.offerRecovery = true;
    }

    [[nodiscard]] std::size_t journalsLeft() const {
        return folder.exists("journal") ? folder.list("journal").size() : 0;
    }

    bool openAgain() { return openFileInActivePane(state, ui, path); }

    std::string journalFolder;
    std::string path;
};

TEST_F(RecoveryTest, YesAtOpenRestoresTheEditsAndUndoTakesThemBackOneByOne) {
    ui.messageAnswers = {MessageAnswer::Yes};
    ASSERT_TRUE(openAgain());
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_THAT(ui.messages[0].text, StartsWith("Unsaved edits of " + path + " from "));
    EXPECT_THAT(ui.messages[0].text, HasSubstr(" were found. Restore them?"));
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_THAT(shown(state.upperPane, 0, 4), ElementsAre(0x00, 0xA1, 0xA2, 0x03));
    // The restored edits are journaled anew (the old journal is gone): a
    // later open of another file does not find them for this one.
    EXPECT_EQ(journalsLeft(), 1U);
    run(Command::Undo);
    EXPECT_THAT(shown(state.upperPane, 0, 4), ElementsAre(0x00, 0xA1, 0x02, 0x03));
    run(Command::Undo);
    EXPECT_EQ(journalsLeft(), 0U);
}

TEST_F(RecoveryTest, NoDeletesTheJournal) {
    ui.messageAnswers = {MessageAnswer::No};
    ASSERT_TRUE(openAgain());
    EXPECT_EQ(ui.messages.size(), 1U);
    EXPECT_FALSE(state.upperPane.hasPatches());
    EXPECT_EQ(journalsLeft(), 0U);
    ASSERT_TRUE(openAgain());
    EXPECT_EQ(ui.messages.size(), 1U) << "asked only once";
}

TEST_F(RecoveryTest, AChangedFileIsNotReplayedAndItsJournalStays) {
    folder.writeFile("data.bin", countingBytes(20));
    ASSERT_TRUE(openAgain());
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_THAT(ui.messages[0].text, HasSubstr(path + " has changed since"));
    EXPECT_THAT(ui.messages[0].text, HasSubstr("File > Other > Recover Edits..."));
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::Ok);
    EXPECT_FALSE(state.upperPane.hasPatches());
    EXPECT_EQ(journalsLeft(), 1U);

    // The list says so too, and Restore refuses; Delete (confirmed) removes it.
    ui.listAnswers = {{0, 0}, {1, 0}};
    ui.messageAnswers = {MessageAnswer::Yes};
    run(Command::RecoverEdits);
    ASSERT_EQ(ui.lists.size(), 2U);
    EXPECT_THAT(ui.lists[0].rows, ElementsAre(HasSubstr("2 patches    (the file has changed)")));
    EXPECT_THAT(ui.lists[0].buttons, ElementsAre("Restore", "Delete", "Close"));
    EXPECT_THAT(ui.messageTexts(),
                ElementsAre(HasSubstr("has changed since"), HasSubstr("has changed since"),
                            StartsWith("Delete Unsaved edits of " + path), "No unsaved edits were found."));
    EXPECT_EQ(journalsLeft(), 0U);
    EXPECT_FALSE(state.upperPane.hasPatches());
}

TEST_F(RecoveryTest, RecoverEditsRestoresIntoTheActivePane) {
    ui.listAnswers = {{0, 0}};
    run(Command::RecoverEdits);
    ASSERT_EQ(ui.lists.size(), 1U);
    EXPECT_THAT(ui.lists[0].rows, ElementsAre(AllOf(StartsWith(path), HasSubstr("2 patches"))));
    EXPECT_THAT(ui.messages, IsEmpty()) << "no second question";
    EXPECT_EQ(state.upperPane.name, path);
    EXPECT_THAT(shown(state.upperPane, 0, 4), ElementsAre(0x00, 0xA1, 0xA2, 0x03));
    EXPECT_EQ(ui.upperTitle, "data.bin");

    // Nothing left: the list says so.
    state.journals->discardAll();
    run(Command::RecoverEdits);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("No unsaved edits were found."));
}

// The question says how many edits a torn journal still holds and how many
// it lost, and Yes restores those it holds.
TEST_F(RecoveryTest, ADamagedJournalSaysHowManyEditsAreLost) {
    const std::string journal = journalFolder + "/" + folder.list("journal").at(0);
    // Two more records, then the second of the four damaged: 1 left, 3 lost.
    std::vector<std::uint8_t> bytes = folder.readFile(journal);
    constexpr std::size_t RECORD = 31; // a one-byte patch record
    const std::vector<std::uint8_t> last(bytes.end() - RECORD, bytes.end());
    bytes.insert(bytes.end(), last.begin(), last.end());
    bytes.insert(bytes.end(), last.begin(), last.end());
    bytes[bytes.size() - 3 * RECORD + 20] ^= 0xFF;
    folder.writeFile(journal, bytes);
    ui.messageAnswers = {MessageAnswer::Yes};
    ASSERT_TRUE(openAgain());
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_THAT(ui.messages[0].text,
                HasSubstr(" were found. 1 edit can be restored; 3 edits after them are damaged and cannot "
                          "be restored. Restore them?"));
    EXPECT_THAT(shown(state.upperPane, 0, 4), ElementsAre(0x00, 0xA1, 0x02, 0x03));
}

// Another user's journal (root running with a user's folders, a journal an
// earlier sudo run left) is never offered at an open; Recover Edits names
// its owner, and restores it only on a question that names them too.
TEST_F(RecoveryTest, AnotherUsersJournalIsOfferedOnlyThroughRecoverEdits) {
    std::string why;
    const auto owner = otherUser("tav-test-owner", why);
    if (!owner) {
        GTEST_SKIP() << why;
    }
    const std::string journal = journalFolder + "/" + folder.list("journal").at(0);
    ASSERT_EQ(::chown(journal.c_str(), owner->user, owner->group), 0);
    ASSERT_TRUE(openAgain());
    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_FALSE(state.upperPane.hasPatches());

    ui.listAnswers = {{0, 0}, {0, 0}};
    ui.messageAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    run(Command::RecoverEdits);
    ASSERT_GE(ui.lists.size(), 1U);
    EXPECT_THAT(ui.lists[0].rows, ElementsAre(HasSubstr("(belongs to the user tav-test-owner)")));
    ASSERT_EQ(ui.messages.size(), 2U);
    EXPECT_THAT(ui.messages[0].text, HasSubstr("The journal belongs to the user tav-test-owner."));
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_THAT(shown(state.upperPane, 0, 4), ElementsAre(0x00, 0xA1, 0xA2, 0x03));
}

// Where no journal can be written the window says so once, and the status
// note stays while it holds.
TEST_F(RecoveryTest, AFolderThatCannotBeWrittenIsSaidOnce) {
    const std::string blocker = folder.writeFile("blocker", "a file, not a folder");
    startJournals(state, blocker + "/journal");
    openBytes(state.upperPane, countingBytes(8), "other.bin");
    ASSERT_TRUE(state.upperPane.addPatch(0, 1, bytesOf({0x55}).data()));
    refreshStatus(state, ui);
    refreshStatus(state, ui);
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_EQ(ui.messages[0].text, "Edits are not being kept in a crash journal: a crash would lose them!");
    EXPECT_THAT(ui.messages[0].detail, HasSubstr(blocker + "/journal"));
    EXPECT_EQ(ui.statusNote, "Edits are not journaled");
}

TEST_F(RecoveryTest, ExitWithoutSavingGivesTheEditsUp) {
    ui.messageAnswers = {MessageAnswer::Yes, MessageAnswer::No};
    ASSERT_TRUE(openAgain());
    ASSERT_TRUE(state.upperPane.hasPatches());
    state.activePane = &state.lowerPane;
    openBytes(state.lowerPane, countingBytes(8), "lower.bin");
    ASSERT_TRUE(state.lowerPane.addPatch(0, 1, bytesOf({0x55}).data()));
    EXPECT_EQ(journalsLeft(), 2U);
    ui.messageAnswers = {MessageAnswer::No, MessageAnswer::No};
    run(Command::Exit);
    EXPECT_EQ(journalsLeft(), 0U);
}

} // namespace
} // namespace tav::test
