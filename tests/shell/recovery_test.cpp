// Restoring the edits a killed run left: the question at open and its
// answers, a file that changed since, Recover Edits, and Exit giving edits up.

#include "shell/command_ids.h"
#include "shell/pane_operations.h"
#include "shell/recovery.h"
#include "tests/shell/shell_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Starts each test with the journal of a killed run on disk and a fresh state that looks into the
// same journal folder. The answers a test puts into ui are used up by the questions in order, and
// the questions themselves are collected in ui.messages and ui.lists.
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
        // Dropping the journals object leaves its file on disk, as a killed process would; the
        // count right after makes sure of that, since the tests would mean nothing without it.
        killed.journals.reset();
        ASSERT_EQ(journalsLeft(), 1U);

        startJournals(state, journalFolder);
        // This makes opening a file ask about journals left for it.
        state.offerRecovery = true;
    }

    // The folder may not exist, which counts as no journals.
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
    // The two patches come back as two steps, so the first undo takes back byte 2 alone. After the
    // second no edit is left, and the journal goes with it.
    run(IDM_UNDO);
    EXPECT_THAT(shown(state.upperPane, 0, 4), ElementsAre(0x00, 0xA1, 0x02, 0x03));
    run(IDM_UNDO);
    EXPECT_EQ(journalsLeft(), 0U);
}

TEST_F(RecoveryTest, NoDeletesTheJournal) {
    ui.messageAnswers = {MessageAnswer::No};
    ASSERT_TRUE(openAgain());
    EXPECT_EQ(ui.messages.size(), 1U);
    EXPECT_FALSE(state.upperPane.hasPatches());
    EXPECT_EQ(journalsLeft(), 0U);
    // The second open finds no journal, so the message count stays at 1.
    ASSERT_TRUE(openAgain());
    EXPECT_EQ(ui.messages.size(), 1U) << "asked only once";
}

TEST_F(RecoveryTest, AChangedFileIsNotReplayedAndItsJournalStays) {
    // Twenty bytes in place of sixteen: the patches were made against other content, so they are
    // neither offered nor thrown away.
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
    run(IDM_RECOVER_EDITS);
    ASSERT_EQ(ui.lists.size(), 2U);
    EXPECT_THAT(ui.lists[0].rows, ElementsAre(HasSubstr("2 patches    (the file has changed)")));
    EXPECT_THAT(ui.lists[0].buttons, ElementsAre("Restore", "Delete", "Close"));
    // In order: the message at open, the refused Restore, the question before Delete, and the note
    // that nothing is left, which takes the place of a third list.
    EXPECT_THAT(ui.messageTexts(),
                ElementsAre(HasSubstr("has changed since"), HasSubstr("has changed since"),
                            StartsWith("Delete Unsaved edits of " + path), "No unsaved edits were found."));
    EXPECT_EQ(journalsLeft(), 0U);
    EXPECT_FALSE(state.upperPane.hasPatches());
}

// No file is open beforehand: Restore opens the journal's file in the active pane and replays the
// patches. Choosing it in the list is the consent, so the question asked at open does not come
// again.
TEST_F(RecoveryTest, RecoverEditsRestoresIntoTheActivePane) {
    ui.listAnswers = {{0, 0}};
    run(IDM_RECOVER_EDITS);
    ASSERT_EQ(ui.lists.size(), 1U);
    EXPECT_THAT(ui.lists[0].rows, ElementsAre(AllOf(StartsWith(path), HasSubstr("2 patches"))));
    EXPECT_THAT(ui.messages, IsEmpty()) << "no second question";
    EXPECT_EQ(state.upperPane.name, path);
    EXPECT_THAT(shown(state.upperPane, 0, 4), ElementsAre(0x00, 0xA1, 0xA2, 0x03));
    EXPECT_EQ(ui.upperTitle, "data.bin");

    // Nothing left: the list says so.
    state.journals->discardAll();
    run(IDM_RECOVER_EDITS);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("No unsaved edits were found."));
}

TEST_F(RecoveryTest, ExitWithoutSavingGivesTheEditsUp) {
    ui.messageAnswers = {MessageAnswer::Yes, MessageAnswer::No};
    ASSERT_TRUE(openAgain());
    ASSERT_TRUE(state.upperPane.hasPatches());
    state.activePane = &state.lowerPane;
    openBytes(state.lowerPane, countingBytes(8), "lower.bin");
    ASSERT_TRUE(state.lowerPane.addPatch(0, 1, bytesOf({0x55}).data()));
    // One journal for the restored edits of the upper pane and one for the new patch in the lower.
    EXPECT_EQ(journalsLeft(), 2U);
    // Exit meets unsaved edits in both panes, and No to both gives them up. Their journals must go
    // too, or the next run would offer edits the user has already declined to keep.
    ui.messageAnswers = {MessageAnswer::No, MessageAnswer::No};
    run(IDM_EXIT);
    EXPECT_EQ(journalsLeft(), 0U);
}

} // namespace
} // namespace tav::test
