// Saving into a live process asks first, says what it wrote, and stops
// asking for a program once the user ticked "Don't ask again"; the state
// file keeps that across runs.
#include "settings/state_file.h"
#include "commands/process_write.h"
#include "commands/shell_commands.h"
#include "source/process_source.h"
#include "tests/commands/shell_fixture.h"
#include "tests/support/memory_layout.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

// Each test starts from the same picture: a live child process shown in the upper pane as "child",
// with edits laid over its memory but not yet written. A test queues answers in ui, runs Save,
// then checks three places: the messages shown, the child's own memory, and the state file. The
// pane must be opened before the patches are added, because they belong to the buffer that is
// open.
class ProcessWriteTest : public ShellTest {
protected:
    void SetUp() override {
        child = startLayoutChild();
        ASSERT_TRUE(child.process->started());
        openAs("child");
        // Two patches that overlap by two bytes: six bytes change.
        const std::vector<Byte> first{0xDE, 0xAD, 0xBE, 0xEF};
        const std::vector<Byte> second{0x11, 0x22, 0x33, 0x44};
        ASSERT_TRUE(state.upperPane.addPatch(child.readWrite() + 0x10, first.size(), first.data()));
        // This patch begins two bytes into the first, so together they cover 0x10 to 0x15. The
        // questions below therefore count 6 bytes, not the 4 + 4 that were typed.
        ASSERT_TRUE(state.upperPane.addPatch(child.readWrite() + 0x12, second.size(), second.data()));
        state.stateFilePath = folder.pathOf("state/state");
    }

    // The process id picks the memory and the name is just a label, so the same child can pose as
    // another program.
    void openAs(const std::string& name) {
        ASSERT_TRUE(state.upperPane.open(openProcessSource(child.process->pid()), name));
    }
    [[nodiscard]] std::string label(const std::string& name = "child") const {
        return name + " (" + std::to_string(child.process->pid()) + ")";
    }
    // Reads through the child rather than through the pane, so a patch still pending in the pane
    // cannot pass for a written one.
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> written() {
        return child.process->memoryInChild(child.readWrite() + 0x10, 6);
    }

    LayoutChild child;
};

// The layout child's first page holds counting bytes: 0x10.. at 0x10.
const std::vector<std::uint8_t> UNTOUCHED{0x10, 0x11, 0x12, 0x13, 0x14, 0x15};
// The later patch wins where the two overlap: 0xDE 0xAD stay from the first, and 0x11 0x22 replace
// its 0xBE 0xEF.
const std::vector<std::uint8_t> PATCHED{0xDE, 0xAD, 0x11, 0x22, 0x33, 0x44};

TEST_F(ProcessWriteTest, NoWritesNothingAndYesWritesAndSaysWhat) {
    ui.messageAnswers = {MessageAnswer::No};
    // A declined write still returns 1; the command was handled, and the patches stay for the next
    // Save.
    EXPECT_EQ(run(Command::Save), 1);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("Write 6 patched bytes into process " + label() + "?"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_THAT(ui.checkBoxes, ElementsAre("Don't ask again for this process"));
    EXPECT_THAT(written(), Optional(UNTOUCHED));
    EXPECT_TRUE(state.upperPane.hasPatches());

    ui.messages.clear();
    ui.messageAnswers = {MessageAnswer::Yes};
    EXPECT_EQ(run(Command::Save), 1);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("Write 6 patched bytes into process " + label() + "?",
                                               "Wrote 6 bytes into process " + label() + "."));
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::Information);
    EXPECT_THAT(written(), Optional(PATCHED));
    EXPECT_FALSE(state.upperPane.hasPatches());
    // Nothing was ticked: nothing is remembered.
    EXPECT_EQ(readStateFile(state.stateFilePath).value(UNASKED_PROCESS_WRITES_KEY), std::nullopt);
}

TEST_F(ProcessWriteTest, ATickedBoxStopsTheQuestionForThatProgramAcrossRuns) {
    // A No with the box ticked is no leave to write later unasked.
    ui.messageAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    ui.checkBoxAnswers = {true, true};
    run(Command::Save);
    // The box was ticked here too, but the answer was No, so the list must still be empty before
    // the second Save.
    EXPECT_EQ(state.unaskedProcessWrites, "");
    run(Command::Save);
    EXPECT_THAT(written(), Optional(PATCHED));
    // Each remembered name ends in a slash, which is what keeps neighbouring names apart in the
    // list.
    EXPECT_EQ(readStateFile(state.stateFilePath).value(UNASKED_PROCESS_WRITES_KEY), "child/");

    // A new run knows only the state file.
    state.unaskedProcessWrites.clear();
    // With the list in memory emptied, the missing question below can come just from the state
    // file. The old messages go too, so that the match sees this Save alone.
    ui.messages.clear();
    const Byte byte = 0x77;
    ASSERT_TRUE(state.upperPane.addPatch(child.readWrite() + 0x10, 1, &byte));
    EXPECT_EQ(run(Command::Save), 1);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("Wrote 1 byte into process " + label() + "."));
    EXPECT_THAT(child.process->memoryInChild(child.readWrite() + 0x10, 1), Optional(ElementsAre(0x77)));

    // Another program's name is asked about, and joins the list when ticked.
    openAs("other");
    ASSERT_TRUE(state.upperPane.addPatch(child.readWrite() + 0x10, 1, &byte));
    ui.messages.clear();
    ui.messageAnswers = {MessageAnswer::Yes};
    ui.checkBoxAnswers = {true};
    run(Command::Save);
    EXPECT_EQ(ui.messageTexts().front(), "Write 1 patched byte into process " + label("other") + "?");
    EXPECT_EQ(readStateFile(state.stateFilePath).value(UNASKED_PROCESS_WRITES_KEY), "child/other/");
}

TEST_F(ProcessWriteTest, WithoutAStateFileTheBoxHoldsForTheSession) {
    // With no path there is nowhere to store the name, so the second Save has to find it in the
    // state's own list.
    state.stateFilePath.clear();
    ui.messageAnswers = {MessageAnswer::Yes};
    ui.checkBoxAnswers = {true};
    run(Command::Save);
    const Byte byte = 0x77;
    ASSERT_TRUE(state.upperPane.addPatch(child.readWrite() + 0x10, 1, &byte));
    ui.messages.clear();
    run(Command::Save);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("Wrote 1 byte into process " + label() + "."));
}

TEST(ProcessWriteNames, AListedNameMatchesWholeNamesOnly) {
    // "child" must not match a remembered "grandchild", nor "chi".
    struct Case {
        const char* remembered;
        bool asked;
    };
    // A name counts when it is a whole entry closed by its slash, wherever it stands in the list.
    // That is why "child" without the slash is still asked about.
    const Case cases[] = {
        {"child/", false},     {"grandchild/", true}, {"chi/", true},
        {"a/child/b/", false}, {"child", true},       {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remembered);
        // A fresh child, state and ui for each row keep one row's answer from deciding the next.
        LayoutChild child = startLayoutChild();
        ASSERT_TRUE(child.process->started());
        AppState state;
        FakeUserInterface ui;
        state.unaskedProcessWrites = c.remembered;
        ASSERT_TRUE(state.upperPane.open(openProcessSource(child.process->pid()), "child"));
        ui.messageAnswers = {MessageAnswer::No};
        static_cast<void>(confirmProcessWrite(state, ui, state.upperPane, 1));
        EXPECT_EQ(ui.messages.size(), c.asked ? 1U : 0U);
    }
}

} // namespace
} // namespace tav::test
