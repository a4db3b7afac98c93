// Long work and the commands around it: a cancelled search changes nothing,
// and while work runs no command changes a buffer or starts work of its own.

#include "input/search.h"
#include "commands/commands.h"
#include "commands/long_work.h"
#include "commands/menu_state.h"
#include "source/process_source.h"
#include "tests/commands/shell_fixture.h"
#include "tests/support/child_process.h"

#include <gmock/gmock.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using LongWorkTest = ShellTest;

TEST_F(LongWorkTest, ACancelledFindNextLeavesSelectionAndViewAsTheyWere) {
    // The match and the difference lie past the first span read from the
    // file, which a cancelled search still goes through.
    std::vector<std::uint8_t> bytes(3 * PATTERN_FILE_SPAN, 0);
    // Opened while the bytes are still all zero. The 0x77 put in afterwards reaches only the upper
    // pane, so one byte serves as both the match and the difference.
    openBytes(state.lowerPane, bytes, "lower.bin");
    bytes[2 * PATTERN_FILE_SPAN] = 0x77;
    openBytes(state.upperPane, bytes);
    state.upperPane.view().setSelection(5, 2);
    state.upperPane.setTop(0x20);
    ui.cancelWork = true;
    for (const std::u16string text : {u"0x77", u"DIFFERENCE"}) {
        // Narrowing each character is fine here because both inputs are plain ASCII.
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        ui.editText = text;
        run(Command::FindNext);
        EXPECT_EQ(state.upperPane.view().selection.start(), 5u);
        // The end is the last selected address, so two bytes from 5 end at 6.
        EXPECT_EQ(state.upperPane.view().selection.end(), 6u);
        EXPECT_EQ(state.upperPane.view().topAddress, 0x20u);
        EXPECT_THAT(ui.messages, IsEmpty());
    }
    // The labels show that both searches got as far as long work, so the unchanged selection comes
    // from the cancel and not from an input that was turned down earlier.
    EXPECT_THAT(ui.workLabels, ElementsAre("Searching", "Searching"));
    EXPECT_FALSE(state.workRunning);

    ui.cancelWork = false;
    ui.editText = u"0x77";
    // The same input finds its match once work may finish, so the data does hold what the
    // cancelled runs were looking for.
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection.start(), 2 * PATTERN_FILE_SPAN);
}

// XOR and AND run as long work where they combine a copy of the bytes: in
// a process, whose memory cannot be laid out anew (a file's XOR keeps only
// its pattern and needs no work).
TEST_F(LongWorkTest, CancelledCommandsOverASelectionChangeNothing) {
    // Static storage lets the lambda name the bytes without a capture and keeps them alive longer
    // than the child object.
    static std::vector<Byte> memory(64, 0x11);
    ChildProcess child(
        [] { return std::vector<std::uint64_t>{reinterpret_cast<std::uintptr_t>(memory.data())}; });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(state.upperPane.open(openProcessSource(child.pid()), "child")) << state.upperPane.lastError();
    openBytes(state.lowerPane, {1, 2, 3, 4, 5, 6, 7, 8}, "lower.bin");
    // One byte that is not in the lower pane's data, so a Copy that went through would show as a
    // changed clipboard.
    state.clipboardBytes = std::vector<Byte>{0xAB};
    ui.cancelWork = true;
    ui.editText = u"0x55";
    struct Case {
        Command command;
        BufferPane* pane;
        Address start;
    };
    // XOR and AND start at the address the child reported for its bytes, while Copy and Paste work
    // on the file from address 2.
    for (const Case& c :
         {Case{Command::Xor, &state.upperPane, child.report(0)},
          Case{Command::And, &state.upperPane, child.report(0)}, Case{Command::Copy, &state.lowerPane, 2},
          Case{Command::Paste, &state.lowerPane, 2}}) {
        SCOPED_TRACE(c.command);
        // The command acts on the active pane, so this has to be set before it runs.
        state.activePane = c.pane;
        c.pane->view().setSelection(c.start, 4);
        run(c.command);
        EXPECT_FALSE(c.pane->hasPatches());
        EXPECT_EQ(c.pane->view().selection.start(), c.start);
        EXPECT_EQ(c.pane->view().selection.length(), 4u);
        EXPECT_EQ(state.clipboardBytes, std::vector<Byte>{0xAB});
    }
    EXPECT_THAT(ui.workLabels, ElementsAre("Applying XOR", "Applying AND", "Copying", "Pasting"));
    EXPECT_THAT(ui.messages, IsEmpty());
}

TEST_F(LongWorkTest, ACancelledSaveLeavesTheBufferTheTargetAndItsFolderAsTheyWere) {
    const std::string source = openBytes(state.upperPane, {1, 2, 3});
    const Byte patched = 0x99;
    ASSERT_TRUE(state.upperPane.addPatch(0, 1, &patched));
    const std::string target = folder.writeFile("target.bin", bytesOf({7, 7}));
    // Taken after the target is written and before the save, so a temporary file left behind by
    // the cancelled save would show up as a difference.
    const std::vector<std::string> files = folder.list();
    ui.fileChooserAnswers = {target};
    ui.messageAnswers = {MessageAnswer::Yes}; // replace the existing target
    ui.cancelWork = true;
    // The command returns nonzero even though the save was cancelled, so the result does not tell
    // whether anything was written. The checks on the files and the buffer do.
    EXPECT_NE(run(Command::Save), 0);
    EXPECT_THAT(ui.workLabels, ElementsAre("Saving"));
    EXPECT_THAT(ui.messageTexts(), ElementsAre("The file already exists. Do you want to replace it?"));
    EXPECT_EQ(folder.list(), files);
    EXPECT_EQ(folder.readFile("target.bin"), bytesOf({7, 7}));
    // The pane takes the target's name only with a finished save, so it still bears the source's
    // path, and the patch is still pending.
    EXPECT_EQ(state.upperPane.name, source);
    EXPECT_EQ(shown(state.upperPane, 0, 3), bytesOf({0x99, 2, 3}));
    EXPECT_TRUE(state.upperPane.hasPatches());

    // Saved once the work is let run.
    ui.cancelWork = false;
    // The cancelled save used up both answers, so they are queued again.
    ui.fileChooserAnswers = {target};
    ui.messageAnswers = {MessageAnswer::Yes};
    EXPECT_NE(run(Command::Save), 0);
    EXPECT_EQ(folder.readFile("target.bin"), bytesOf({0x99, 2, 3}));
    EXPECT_FALSE(state.upperPane.hasPatches());
}

TEST_F(LongWorkTest, NothingChangesABufferWhileWorkRuns) {
    openBytes(state.upperPane, {1, 2, 3, 4, 5, 6, 7, 8});
    const std::string lowerPath = openBytes(state.lowerPane, {9, 9}, "lower.bin");
    const std::uint8_t patched = 0xEE;
    // Gives Undo and Undo All something to take back. The selection, clipboard and input text
    // below do the same for Copy, Paste and Fill, so no command can return 0 merely for lack of
    // data.
    ASSERT_TRUE(state.upperPane.addPatch(1, 1, &patched));
    state.upperPane.view().setSelection(2, 3);
    state.clipboardBytes = std::vector<Byte>{0xAB, 0xCD};
    ui.editText = u"0x55";
    // Answers lie ready in case a refused command gets as far as asking. That no message or
    // chooser appeared is checked at the end.
    ui.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Yes, MessageAnswer::Yes};
    ui.fileChooserAnswers = {lowerPath, lowerPath, lowerPath};

    const std::vector<Command> refused{Command::Undo,          Command::UndoAll,     Command::Copy,
                                       Command::Paste,         Command::SelectAll,   Command::Find,
                                       Command::FindNext,      Command::Fill,        Command::Write,
                                       Command::Xor,           Command::And,         Command::New,
                                       Command::OpenFile,      Command::Save,        Command::Exit,
                                       Command::Close,         Command::OpenProcess, Command::InsertBookmark,
                                       Command::ResetBookmarks};
    bool innerWorkRan = false;
    MenuState menu;
    // The checks run inside the work's own function, the one place where the work is truly under
    // way.
    const LongWork work{
        "Searching", 0, [&](WorkProgress&) {
            for (const Command id : refused) {
                SCOPED_TRACE(id);
                EXPECT_EQ(run(id), 0);
            }
            // Fill is also tried with a text of its own, to cover this second way of starting a
            // command.
            EXPECT_EQ(pick(CommandItem::Fill, u"0x66"), 0);
            EXPECT_EQ(upDownChange(state, ui, 1), 0);
            EXPECT_EQ(upDownChange(state, ui, -1), 0);
            // The assignment returns true, so this work would finish if it ran. It is reported as
            // cancelled without its function being called, and innerWorkRan stays false.
            const LongWork inner{"Saving", 0, [&](WorkProgress&) { return innerWorkRan = true; }};
            EXPECT_EQ(runLongWork(state, ui, inner), WorkOutcome::Cancelled);
            // What only shows differently still runs.
            EXPECT_NE(run(Command::ShowOffsets), 0);
            // Copied while the work runs, because the items are enabled again by the time the
            // checks below read it.
            menu = updateMenuState(state, ui);
            return true;
        }};
    EXPECT_EQ(runLongWork(state, ui, work), WorkOutcome::Finished);

    EXPECT_FALSE(innerWorkRan);
    EXPECT_EQ(shown(state.upperPane, 0, 8), bytesOf({1, 0xEE, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(state.upperPane.patches().count(), 1u);
    EXPECT_EQ(state.upperPane.view().selection.start(), 2u);
    EXPECT_EQ(state.upperPane.view().selection.end(), 4u);
    EXPECT_EQ(state.upperPane.view().bookmarkCounter, 0);
    EXPECT_EQ(shown(state.lowerPane, 0, 8), bytesOf({9, 9}));
    EXPECT_EQ(folder.readFile("lower.bin"), bytesOf({9, 9}));
    EXPECT_EQ(state.clipboardBytes, (std::vector<Byte>{0xAB, 0xCD}));
    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_THAT(ui.chooserPaths, IsEmpty());
    // One label only: the inner work was turned down before it was announced.
    EXPECT_THAT(ui.workLabels, ElementsAre("Searching"));
    for (const Command id : refused) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(menu.enabled(id));
    }
    EXPECT_TRUE(menu.enabled(Command::ShowOffsets));
    EXPECT_TRUE(menu.enabled(Command::GoTo));

    // Once the work has ended the commands run again.
    EXPECT_NE(run(Command::Undo), 0);
    EXPECT_FALSE(state.upperPane.hasPatches());
    EXPECT_TRUE(updateMenuState(state, ui).enabled(Command::Fill));
}

} // namespace
} // namespace tav::test
