// The shell commands through the dispatch: New, Exit, Close, Open File, Open
// Process, Save with every answer, the view switches, the title and field
// clicks, the menu state and the context menu.

#include "dialogs/process_explorer.h"
#include "commands/commands.h"
#include "commands/context_menu.h"
#include "commands/menu_state.h"
#include "tests/commands/shell_fixture.h"
#include "source/proc_tool_help.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_source.h"
#include "tests/support/listed_child.h"
#include "tests/support/memory_layout.h"
#include "tests/support/outside_change.h"
#include "tests/support/proc_maps.h"

#include <gmock/gmock.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ShellCommandsTest = ShellTest;

// New, Exit, Open File and Open Process lead to this same question, so its text alone does not
// tell which buffer is meant; the message's detail does.
const std::string SAVE_QUESTION = "Do you want to save changes?";

// Lays one patch, 0xAA, over the pane's first byte.
void patchFirstByte(EditBuffer& pane) {
    const Byte byte = 0xAA;
    // Address 0 is the first byte of a pane filled by openBytes. The value 0xAA differs from the
    // small numbers the tests put in their files, so a saved patch is easy to tell from the
    // original byte.
    pane.addPatch(0, 1, &byte);
}

// --- New ---------------------------------------------------------------

TEST_F(ShellCommandsTest, NewWithoutPatchesAsksNothingAndLeavesTheOtherPane) {
    openBytes(state.upperPane, {1, 2, 3}, "upper.bin");
    openBytes(state.lowerPane, {4, 5}, "lower.bin");
    // openBytes is given the pane but not the ui, so the titles are set by hand; otherwise the
    // check that the lower title survives would have nothing to compare.
    ui.upperTitle = "upper.bin";
    ui.lowerTitle = "lower.bin";
    EXPECT_NE(run(Command::New), 0);
    EXPECT_THAT(ui.messages, IsEmpty());
    // "noname" is what the title shows for an empty buffer; the buffer's own name is the empty
    // string.
    EXPECT_EQ(ui.upperTitle, "noname");
    EXPECT_FALSE(state.upperPane.hasSource());
    EXPECT_EQ(state.upperPane.name, "");
    EXPECT_EQ(ui.lowerTitle, "lower.bin");
    EXPECT_TRUE(state.lowerPane.hasSource());
}

TEST_F(ShellCommandsTest, NewWithPatchesFollowsTheAnswer) {
    struct Case {
        const char* name;
        MessageAnswer answer;
        std::optional<std::string> chooser; // the save chooser's answer (for Yes)
        bool proceeds;
        bool savedCopy;
    };
    // New goes on when the patches were given up or really saved. A Yes whose save is cancelled
    // counts as a stop, since going on would drop edits the user asked to keep.
    const Case cases[] = {
        {"cancel keeps everything", MessageAnswer::Cancel, std::nullopt, false, false},
        {"no drops the patches", MessageAnswer::No, std::nullopt, true, false},
        {"yes saves, then resets", MessageAnswer::Yes, "saved.bin", true, true},
        // The save did not happen: the patches the user wanted kept stay.
        {"yes with the chooser cancelled stops", MessageAnswer::Yes, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one state, and a row that stops leaves its patched buffer behind. Opening
        // and patching again gives each row the same start.
        openBytes(state.upperPane, {1, 2, 3});
        patchFirstByte(state.upperPane);
        ui.messageAnswers = {c.answer};
        // An empty answer means the chooser was cancelled. In the Cancel and No rows it is not
        // needed, and assigning the queue anew drops what an earlier row left.
        ui.fileChooserAnswers = {c.chooser ? std::optional(folder.pathOf(*c.chooser)) : std::nullopt};
        ui.messages.clear();
        const int result = run(Command::New);
        EXPECT_EQ(result != 0, c.proceeds);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, SAVE_QUESTION);
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNoCancel);
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Question);
        EXPECT_EQ(state.upperPane.hasSource(), !c.proceeds);
        EXPECT_EQ(state.upperPane.hasPatches(), !c.proceeds);
        if (c.savedCopy) {
            EXPECT_THAT(folder.readFile("saved.bin"), ElementsAre(0xAA, 2, 3));
        }
    }
}

// New passes through two questions here: whether to save, then whether to write into the process.
// When the write itself fails, the failure has to travel back so that New returns 0 and leaves the
// buffer alone.
TEST_F(ShellCommandsTest, NewOnAProcessWhoseCommitFailsKeepsThePatches) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    ASSERT_TRUE(state.upperPane.open(openProcessSource(child.process->pid()), "child"))
        << state.upperPane.lastError();
    const Byte byte = 1;
    // The pane accepts a patch at an address the child has not mapped; the failure comes when the
    // patch is written into the process.
    state.upperPane.addPatch(child.unmapped(), 1, &byte);
    // The first Yes answers the save question, the second the question about writing into the
    // process.
    ui.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Yes};
    EXPECT_EQ(run(Command::New), 0);
    const std::string label = "child (" + std::to_string(child.process->pid()) + ")";
    EXPECT_THAT(ui.messageTexts(),
                ElementsAre(SAVE_QUESTION, "Write 1 patched byte into process " + label + "?",
                            "Cannot patch the process!"));
    EXPECT_FALSE(ui.messages[2].detail.empty()) << "the system's reason is given";
    EXPECT_TRUE(state.upperPane.hasPatches());
    EXPECT_TRUE(state.upperPane.isProcess());
}

// --- Exit and Close ----------------------------------------------------

TEST_F(ShellCommandsTest, ExitWithPatchesFollowsTheAnswer) {
    struct Case {
        const char* name;
        MessageAnswer answer;
        bool ends;
    };
    const Case cases[] = {{"cancel keeps running", MessageAnswer::Cancel, false},
                          {"no ends without saving", MessageAnswer::No, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openBytes(state.upperPane, {1, 2, 3});
        patchFirstByte(state.upperPane);
        ui.messageAnswers = {c.answer};
        // The call log grows over the rows, so it is emptied to make the count of "end" belong to
        // this row.
        ui.calls.clear();
        EXPECT_EQ(run(Command::Exit) != 0, c.ends);
        EXPECT_EQ(std::count(ui.calls.begin(), ui.calls.end(), "end"), c.ends ? 1 : 0);
        // A No gives the patches up, so the buffer has none left afterwards, while Cancel leaves
        // them in place.
        EXPECT_EQ(state.upperPane.hasPatches(), !c.ends);
    }
    EXPECT_THAT(folder.readFile("data.bin"), ElementsAre(1, 2, 3)) << "nothing was saved";
}

// The upper buffer has no patches, so it raises no question; the single one comes from the lower
// buffer, though it is not the active one. Cancel there has to stop the whole exit.
TEST_F(ShellCommandsTest, ExitAsksAboutTheOtherBufferToo) {
    openBytes(state.upperPane, {1, 2, 3}, "upper.bin");
    openBytes(state.lowerPane, {4, 5, 6}, "lower.bin");
    patchFirstByte(state.lowerPane);
    ui.messageAnswers = {MessageAnswer::Cancel};
    EXPECT_EQ(run(Command::Exit), 0);
    EXPECT_THAT(ui.messageTexts(), ElementsAre(SAVE_QUESTION));
    EXPECT_EQ(ui.messages.at(0).detail, state.lowerPane.name) << "the question names the buffer it is about";
    EXPECT_TRUE(state.lowerPane.hasPatches());
    EXPECT_THAT(ui.calls, ::testing::Not(::testing::Contains("end")));
}

TEST_F(ShellCommandsTest, ExitAsksAboutTheActiveBufferFirstAndSavesWhatIsAnsweredYes) {
    openBytes(state.upperPane, {1, 2, 3}, "upper.bin");
    openBytes(state.lowerPane, {4, 5, 6}, "lower.bin");
    patchFirstByte(state.upperPane);
    patchFirstByte(state.lowerPane);
    // The order of the questions decides which buffer gets which answer. Were the upper pane asked
    // first, the Yes would go to it and lower.bin would keep its 4.
    state.activePane = &state.lowerPane;
    // Lower (active): Yes, saved under its own name; upper: No.
    ui.messageAnswers = {MessageAnswer::Yes, MessageAnswer::No};
    // The chosen path is the buffer's own file, so no question about replacing an existing file
    // joins the two save questions.
    ui.fileChooserAnswers = {folder.pathOf("lower.bin")};
    EXPECT_NE(run(Command::Exit), 0);
    EXPECT_THAT(ui.messageTexts(), ElementsAre(SAVE_QUESTION, SAVE_QUESTION));
    EXPECT_THAT(ui.chooserPaths, ElementsAre(folder.pathOf("lower.bin")));
    EXPECT_THAT(folder.readFile("lower.bin"), ElementsAre(0xAA, 5, 6));
    EXPECT_THAT(folder.readFile("upper.bin"), ElementsAre(1, 2, 3));
    EXPECT_THAT(ui.calls, ::testing::Contains("end"));
}

// The buffers hold no patches, so Close goes straight to hiding or ending without a question.
TEST_F(ShellCommandsTest, CloseHidesOrExitsByExitOnClose) {
    state.settings.exitOnClose = 0;
    ui.calls.clear();
    EXPECT_EQ(run(Command::Close), 1);
    EXPECT_THAT(ui.calls, ElementsAre("hide"));
    state.settings.exitOnClose = 1;
    ui.calls.clear();
    EXPECT_NE(run(Command::Close), 0);
    EXPECT_THAT(ui.calls, ElementsAre("end"));
}

TEST_F(ShellCommandsTest, TheShowRequestShowsTheWindows) {
    // Both requests return 1, yet just one "show" is recorded in total, so the return value does
    // not tell whether the windows were shown.
    EXPECT_EQ(windowRequest(ui, SHOW_REQUEST), 1);
    EXPECT_EQ(windowRequest(ui, 512), 1);
    EXPECT_THAT(ui.calls, ElementsAre("show"));
}

// --- Open File, Save --------------------------------------------------

TEST_F(ShellCommandsTest, OpenFileOpensTheChosenFileAndTitlesThePane) {
    const std::string path = folder.writeFile("picked.bin", std::vector<std::uint8_t>{9, 8, 7});
    state.lastFilePath = folder.pathOf("");
    ui.fileChooserAnswers = {path};
    EXPECT_EQ(run(Command::OpenFile), 1);
    EXPECT_EQ(ui.upperTitle, "picked.bin");
    EXPECT_EQ(state.upperPane.size, 3u);
    // The chosen path is remembered as the last file, replacing the folder set above.
    EXPECT_EQ(state.lastFilePath, path);
    EXPECT_EQ(ui.chooserPurposes, std::vector{FileChooserPurpose::Open});
}

TEST_F(ShellCommandsTest, OpenAtAddressPlacesTheFileAtTheTypedAddress) {
    const std::string path = folder.writeFile("module.bin", std::vector<std::uint8_t>{9, 8, 7, 6});
    ui.editText = u"";
    // A missing address is reported to the user, and the command still returns 1.
    EXPECT_EQ(run(Command::OpenAtAddress), 1);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("Type the address into the input box first."));
    EXPECT_THAT(ui.chooserPurposes, IsEmpty()) << "no chooser without an address";

    // The file has four bytes, so at this placement it fills 0x7F0000001000 to 0x7F0000001003.
    // Reads, patches and the selection all use these placed addresses, not file offsets.
    ui.editText = u"0x7F0000001000";
    ui.fileChooserAnswers = {path};
    EXPECT_EQ(run(Command::OpenAtAddress), 1);
    const BufferPane& pane = state.upperPane;
    EXPECT_EQ(ui.upperTitle, "module.bin");
    EXPECT_EQ(pane.baseAddress, 0x7F0000001000u);
    EXPECT_EQ(pane.view().selection.start(), 0x7F0000001000u);
    EXPECT_EQ(pane.view().topAddress, 0x7F0000001000u);
    std::vector<Byte> bytes(8);
    EXPECT_EQ(pane.read(0x7F0000001002, 8, bytes.data()), 2u) << "byte 2 of the file, then its end";
    EXPECT_EQ(bytes[0], 7);
    // The read starts one byte below the file. Although its second byte would fall on the file's
    // first, the result is 0: a read counts from its start and does not skip ahead to data.
    EXPECT_EQ(pane.read(0x7F0000000FFF, 2, bytes.data()), 0u) << "nothing below the placement";

    // A save writes each patch at its file offset and keeps the placement.
    const Byte patch = 0x55;
    // The patch lies at the base plus 1, so the saved file has 0x55 at offset 1: 9 0x55 7 6.
    ASSERT_TRUE(state.upperPane.addPatch(0x7F0000001001, 1, &patch));
    const std::string saved = folder.pathOf("saved.bin");
    ui.fileChooserAnswers = {saved};
    EXPECT_EQ(run(Command::Save), 1);
    EXPECT_EQ(folder.readFile("saved.bin"), (std::vector<std::uint8_t>{9, 0x55, 7, 6}));
    EXPECT_EQ(pane.baseAddress, 0x7F0000001000u);
    // After the save the pane reads from the new file, and the patched byte must still be found at
    // its placed address.
    EXPECT_EQ(pane.read(0x7F0000001001, 1, bytes.data()), 1u);
    EXPECT_EQ(bytes[0], 0x55);
}

TEST_F(ShellCommandsTest, AFailedOpenSaysWhyAndOpensTheChooserAgain) {
    openBytes(state.upperPane, {1, 2, 3});
    const std::string missing = folder.pathOf("missing.bin");
    // One answer is queued for two choosers. The second finds the queue empty, which counts as
    // cancelled and ends the retries.
    ui.fileChooserAnswers = {missing};
    EXPECT_EQ(run(Command::OpenFile), 1);
    ASSERT_THAT(ui.messageTexts(), ElementsAre("Cannot open the file!"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_FALSE(ui.messages[0].detail.empty());
    // The chooser starts in the folder of the file the pane shows, and opens
    // again on the path that failed.
    EXPECT_THAT(ui.chooserPaths, ElementsAre(folder.path() + "/", missing));
    EXPECT_EQ(state.upperPane.size, 3u) << "the buffer stays as it was";
}

TEST_F(ShellCommandsTest, OpenFileStartsInTheWorkingFolderWithoutAFileShown) {
    // New empties the pane, so there is no shown file whose folder could be proposed. The last
    // path set next must not be used in its place.
    ASSERT_EQ(run(Command::New), 1);
    state.lastFilePath = "/somewhere/else.bin";
    ui.fileChooserAnswers = {};
    EXPECT_EQ(run(Command::OpenFile), 1);
    EXPECT_THAT(ui.chooserPaths, ElementsAre("")) << "an empty path: the working folder";
}

TEST_F(ShellCommandsTest, OpenFileAsksAboutPatchesBeforeTheChooser) {
    struct Case {
        const char* name;
        MessageAnswer answer;
        std::deque<std::optional<std::string>> choosers;
        bool opened;
    };
    // After a Yes the first chooser answer belongs to the save and the second to the open. When
    // the save chooser is cancelled, the open chooser must not come up, and "other.bin" stays in
    // the queue.
    const Case cases[] = {
        {"cancel", MessageAnswer::Cancel, {}, false},
        {"no", MessageAnswer::No, {"other.bin"}, true},
        {"yes, save chooser cancelled", MessageAnswer::Yes, {std::nullopt, "other.bin"}, false},
        {"yes, saved", MessageAnswer::Yes, {"saved.bin", "other.bin"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.writeFile("other.bin", std::vector<std::uint8_t>{7});
        openBytes(state.upperPane, {1, 2, 3});
        patchFirstByte(state.upperPane);
        ui.messageAnswers = {c.answer};
        ui.fileChooserAnswers.clear();
        for (const auto& answer : c.choosers) {
            ui.fileChooserAnswers.push_back(answer ? std::optional(folder.pathOf(*answer)) : std::nullopt);
        }
        EXPECT_EQ(run(Command::OpenFile), 1);
        // The two files are told apart by size: other.bin has one byte, the patched buffer three.
        EXPECT_EQ(state.upperPane.size == 1, c.opened);
        EXPECT_EQ(state.upperPane.hasPatches(), !c.opened);
        // When the file was opened, each queued answer must have been used; a leftover would mean
        // that a chooser was skipped. When it was not opened, leftovers are expected.
        EXPECT_TRUE(ui.fileChooserAnswers.empty() || !c.opened);
    }
    EXPECT_THAT(folder.readFile("saved.bin"), ElementsAre(0xAA, 2, 3));
}

TEST_F(ShellCommandsTest, SaveProposesTheBuffersOwnNameAndRetriesAfterAFailure) {
    const std::string path = openBytes(state.upperPane, {1, 2, 3});
    patchFirstByte(state.upperPane);
    const std::string unwritable = folder.pathOf("no-such-folder/x.bin");
    // The first path lies in a folder that does not exist, so writing there fails. The save then
    // asks again with the failed path proposed, so the user can correct it instead of typing it
    // anew.
    ui.fileChooserAnswers = {unwritable, folder.pathOf("copy.bin")};
    EXPECT_EQ(run(Command::Save), 1);
    EXPECT_THAT(ui.chooserPaths, ElementsAre(path, unwritable));
    ASSERT_THAT(ui.messageTexts(), ElementsAre("Cannot save the file!"));
    EXPECT_FALSE(ui.messages[0].detail.empty());
    EXPECT_THAT(folder.readFile("copy.bin"), ElementsAre(0xAA, 2, 3));
    EXPECT_THAT(folder.readFile("data.bin"), ElementsAre(1, 2, 3));
    // A save under another name moves the buffer to that file: the title changes and the patches
    // are gone, while the file it was opened from keeps its bytes.
    EXPECT_EQ(ui.upperTitle, "copy.bin");
    EXPECT_FALSE(state.upperPane.hasPatches());
}

// Export Patches asks before it replaces another file, as Save does: No
// goes back to the chooser and leaves the file; Yes replaces it.
TEST_F(ShellCommandsTest, ExportPatchesAsksBeforeReplacingAFile) {
    openBytes(state.upperPane, {1, 2, 3});
    patchFirstByte(state.upperPane);
    const std::string existing = folder.writeFile("patches.tav", "keep me");
    // The second, empty answer cancels the chooser that returns after the No, and so ends the
    // command.
    ui.fileChooserAnswers = {existing, std::nullopt};
    ui.messageAnswers = {MessageAnswer::No};
    run(Command::ExportPatches);
    ASSERT_THAT(ui.messageTexts(), ElementsAre("The file already exists. Do you want to replace it?"));
    EXPECT_EQ(ui.messages[0].detail, existing);
    EXPECT_EQ(ui.chooserPaths.size(), 2U) << "No goes back to the chooser";
    EXPECT_EQ(folder.readFile("patches.tav"), std::vector<std::uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));

    ui.fileChooserAnswers = {existing};
    ui.messageAnswers = {MessageAnswer::Yes};
    run(Command::ExportPatches);
    const std::vector<std::uint8_t> written = folder.readFile("patches.tav");
    // The old content "keep me" does not contain this word, so finding it shows that the file was
    // replaced.
    EXPECT_NE(std::string(written.begin(), written.end()).find("write"), std::string::npos);
}

TEST_F(ShellCommandsTest, SaveCancelledKeepsThePatches) {
    openBytes(state.upperPane, {1, 2, 3});
    patchFirstByte(state.upperPane);
    // No chooser answer is queued, so the chooser counts as cancelled. The command returns 1 all
    // the same, because a cancel is not a failed save.
    EXPECT_EQ(run(Command::Save), 1);
    EXPECT_TRUE(state.upperPane.hasPatches());
}

TEST_F(ShellCommandsTest, SaveAsksFirstWhenTheFileChangedOnDisk) {
    struct Case {
        OutsideChange change;
        MessageAnswer answer;
        std::vector<std::uint8_t> expectedFile;
    };
    // Yes saves the buffer as shown, at its shown size: its patch over the
    // bytes it read (the file it opened, which a move over its name leaves
    // as it was), not those the file grew by.
    const Case cases[] = {
        {OutsideChange::MovedOver, MessageAnswer::No, {7, 7, 7, 7}},
        {OutsideChange::RewrittenInPlace, MessageAnswer::No, {7, 7, 7, 7}},
        {OutsideChange::MovedOver, MessageAnswer::Yes, {0xAA, 2, 3}},
        {OutsideChange::RewrittenInPlace, MessageAnswer::Yes, {0xAA, 7, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.change)) + (c.answer == MessageAnswer::Yes ? ", Yes" : ", No"));
        const std::string path = openBytes(state.upperPane, {1, 2, 3});
        patchFirstByte(state.upperPane);
        // The change has to come after the open; the question depends on the file differing from
        // what it was then. Four bytes against the buffer's three make the growth visible in the
        // result.
        changeOutside(folder, "data.bin", {7, 7, 7, 7}, c.change);
        ui.messages.clear();
        ui.messageAnswers = {c.answer};
        ui.fileChooserAnswers = {path};
        EXPECT_EQ(run(Command::Save), 1);
        // Exactly one message: the chosen path exists, but it is the buffer's own file, so the
        // question about replacing a file is not asked as well.
        ASSERT_THAT(ui.messageTexts(), ElementsAre("The file has changed on disk since it was opened."));
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(folder.readFile("data.bin"), c.expectedFile);
        EXPECT_EQ(state.upperPane.hasPatches(), c.answer == MessageAnswer::No);
    }
}

// Saving onto another file that exists asks first; No goes back to the
// chooser, which can then name a new file, and the other file stays.
TEST_F(ShellCommandsTest, SaveOntoAnotherExistingFileAsksBeforeReplacingIt) {
    struct Case {
        const char* name;
        std::vector<MessageAnswer> answers;
        std::vector<std::string> choices;
        std::vector<std::uint8_t> other;
        bool newCopy;
    };
    const Case cases[] = {
        {"Yes replaces it", {MessageAnswer::Yes}, {"other.bin"}, {0xAA, 2, 3}, false},
        {"No, then a new name", {MessageAnswer::No}, {"other.bin", "new.bin"}, {7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Yes row overwrites this file, so it is written again for each row to start with the
        // single 7.
        folder.writeFile("other.bin", std::vector<std::uint8_t>{7});
        ::unlink(folder.pathOf("new.bin").c_str());
        openBytes(state.upperPane, {1, 2, 3});
        patchFirstByte(state.upperPane);
        ui.messages.clear();
        ui.messageAnswers = {c.answers.begin(), c.answers.end()};
        ui.fileChooserAnswers.clear();
        for (const std::string& choice : c.choices) {
            ui.fileChooserAnswers.push_back(folder.pathOf(choice));
        }
        EXPECT_EQ(run(Command::Save), 1);
        // The second choice, new.bin, does not exist, so it raises no question and the list holds
        // one message in both rows.
        ASSERT_THAT(ui.messageTexts(), ElementsAre("The file already exists. Do you want to replace it?"));
        EXPECT_EQ(ui.messages[0].detail, folder.pathOf("other.bin"));
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(folder.readFile("other.bin"), c.other);
        if (c.newCopy) {
            EXPECT_THAT(folder.readFile("new.bin"), ElementsAre(0xAA, 2, 3));
        }
        EXPECT_THAT(folder.readFile("data.bin"), ElementsAre(1, 2, 3));
    }
}

TEST_F(ShellCommandsTest, SaveOfAnUnchangedFileAsksNothing) {
    const std::string path = openBytes(state.upperPane, {1, 2, 3});
    // The second round follows a save made by the program itself. That save must renew what the
    // file is compared with, or the program's own write would be taken for a change from outside.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as opened" : "as saved");
        patchFirstByte(state.upperPane);
        ui.fileChooserAnswers = {path};
        EXPECT_EQ(run(Command::Save), 1);
        EXPECT_THAT(ui.messages, IsEmpty());
        EXPECT_FALSE(state.upperPane.hasPatches());
    }
}

// --- Open Process -----------------------------------------------------

TEST_F(ShellCommandsTest, OpenProcessPlacesSelectionAndTop) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    struct Case {
        const char* name;
        Address goTo;
        Address place; // where the selection's one byte and the top row go
    };
    // Without a go-to address the place is 0x1000 above the memory base: 0x04000000 + 0x1000 =
    // 0x04001000. A go-to address is used exactly as given, with no rounding to a row or a page.
    const Case cases[] = {{"no go-to address", 0, 0x04001000}, {"a go-to address", 0x04012345, 0x04012345}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessPick pick;
        pick.processName = "layout-child";
        pick.processId = child.process->pid();
        pick.memoryBase = 0x04000000;
        pick.goToAddress = c.goTo;
        ui.explorerAnswers = {pick};
        EXPECT_EQ(run(Command::OpenProcess), 1);
        EXPECT_THAT(ui.messages, IsEmpty());
        const std::vector<test::MapsEntry> maps = test::mapsOf(child.process->pid());
        ASSERT_FALSE(maps.empty());
        EXPECT_EQ(state.upperPane.baseAddress, maps.front().start)
            << "the range starts at the lowest mapping";
        EXPECT_EQ(state.upperPane.size, maps.back().end - maps.front().start) << "and ends with the highest";
        EXPECT_EQ(state.upperPane.view().topAddress, c.place);
        EXPECT_EQ(state.upperPane.view().selection.start(), c.place);
        // The selection's end is its last byte, not the one after it, so an equal start and end
        // mean one byte.
        EXPECT_EQ(state.upperPane.view().selection.end(), c.place);
        EXPECT_EQ(ui.upperTitle, "layout-child (" + std::to_string(child.process->pid()) + ")")
            << "the title names the process and its id";
    }
}

// Taps the explorer's row whose column holds text; false when none does.
bool activateRowWhere(ProcessExplorer& explorer, std::size_t column, const std::string& text) {
    // The text must match the whole column, and the first matching row is taken. A tap can change
    // the explorer's rows, so the function returns at once instead of going on with the loop.
    const std::vector<ListRow>& rows = explorer.rows();
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].columns[column] == text) {
            return explorer.activate(index);
        }
    }
    return false;
}

// A module, a heap and a block picked in the real explorer, then OK: the
// selection is the picked byte, so the status row and typing are where the
// top row is.
TEST_F(ShellCommandsTest, OpenProcessSelectsThePickedModuleHeapOrBlock) {
    const std::string mappedPath = folder.writeFile("pick-mapped.bin", countingBytes(LISTED_MAPPING_SIZE));
    const std::unique_ptr<ChildProcess> child = startListedChild(mappedPath);
    ASSERT_TRUE(child->started());
    // The child reports two addresses in a fixed order: first the block it allocated, then the
    // place where it mapped the file.
    const Address block = child->report(0);
    const Address mapped = child->report(1);
    ProcToolHelp toolHelp;
    const std::vector<HeapEntry> heaps = toolHelp.heaps(child->pid());
    // The heap is found by the block it contains. Its range includes heapId and excludes heapId +
    // size, so a block at the very end of one heap is not credited to it.
    const auto holding = std::find_if(heaps.begin(), heaps.end(), [block](const HeapEntry& heap) {
        return heap.heapId <= block && block < heap.heapId + heap.size;
    });
    ASSERT_NE(holding, heaps.end());
    struct Case {
        const char* name;
        // Each tap opens the rows the next one needs: a block can be tapped once its heap has
        // been, and the heap once "Heaps" has been.
        std::vector<std::string> taps; // first-column texts below the process's row
        Address place;
    };
    const Case cases[] = {
        {"a module, at its base", {"Modules", "pick-mapped.bin"}, mapped},
        {"a heap", {"Heaps", hexColumnText(holding->heapId)}, holding->heapId},
        {"a block", {"Heaps", hexColumnText(holding->heapId), hexColumnText(block)}, block},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessPick pick;
        // The explorer keeps its result in pick, so pick has to be read after the taps. A new pair
        // for each row starts with nothing chosen.
        ProcessExplorer explorer{toolHelp, pick};
        explorer.open();
        // The process is found by its id in column 1, as names need not be unique; the taps below
        // it go by the text in column 0.
        ASSERT_TRUE(activateRowWhere(explorer, 1, std::to_string(child->pid())));
        for (const std::string& tap : c.taps) {
            ASSERT_TRUE(activateRowWhere(explorer, 0, tap)) << tap;
        }
        // The record the real explorer filled becomes the fake one's answer, so the test covers
        // the way from the tapped row to the pane's selection.
        ui.explorerAnswers = {pick};
        ASSERT_EQ(run(Command::OpenProcess), 1);
        EXPECT_THAT(ui.messages, IsEmpty());
        EXPECT_EQ(state.upperPane.view().topAddress, c.place);
        EXPECT_EQ(state.upperPane.view().selection.start(), c.place);
        EXPECT_EQ(state.upperPane.view().selection.end(), c.place) << "one byte";
        char placeText[24];
        // The digits are upper case and without leading zeros. Just the end of the position text
        // is compared, so whatever stands before the address does not matter.
        std::snprintf(placeText, sizeof placeText, "%llX", static_cast<unsigned long long>(c.place));
        EXPECT_THAT(ui.position, ::testing::EndsWith(placeText)) << "the status row reads the picked byte";
    }
}

// 16 bytes made from a page's address, written straight into the page.
Byte remapMarkerByte(Address page, unsigned index) {
    // One address byte is mixed with a constant that grows by 29 for each index. For page
    // 0x7F0000001000, index 0 gives 0x00 ^ 0xC3 = 0xC3 and index 1 gives 0x10 ^ 0xE0 = 0xF0. Past
    // index 7 the address bytes repeat with other constants. The test can thus work out the marker
    // from the reported address alone, and another page has another marker.
    return static_cast<Byte>(((page >> (8 * (index % 8))) & 0xFF) ^ (0xC3 + 29 * index));
}

TEST_F(ShellCommandsTest, RefreshAndEverySearchFollowMemoryTheProcessMapsLater) {
    // The child maps nothing extra at its start; the second function runs once for each runStep
    // and returns the address of a new page. This lets the test add memory after the pane has been
    // opened.
    test::ChildProcess child([] { return std::vector<std::uint64_t>{}; },
                             [] {
                                 void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE,
                                                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                                 auto* bytes = static_cast<Byte*>(page);
                                 for (unsigned index = 0; index < 16; ++index) {
                                     bytes[index] = remapMarkerByte(reinterpret_cast<Address>(page), index);
                                 }
                                 return std::vector<std::uint64_t>{reinterpret_cast<std::uint64_t>(page)};
                             });
    ASSERT_TRUE(child.started());
    ProcessPick pick;
    pick.processName = "mapping-child";
    pick.processId = child.pid();
    pick.memoryBase = test::loadAddressOf(child.pid());
    ui.explorerAnswers = {pick};
    ASSERT_EQ(run(Command::OpenProcess), 1);
    EXPECT_THAT(ui.mapping, ::testing::StartsWith("tav_commands_tests r")) << "the program's own file";

    const auto first = child.runStep();
    ASSERT_TRUE(first.has_value() && first->size() == 1);
    const Address mapped = first->at(0);
    state.upperPane.view().setSelection(mapped, 1);
    run(Command::ShowDifferences); // any refresh of the status row
    // The pane still goes by the mappings read at the open, so the new page is unknown to it
    // although it exists in the child.
    EXPECT_EQ(ui.mapping, "unmapped") << "not read yet";
    EXPECT_EQ(run(Command::Refresh), 1);
    EXPECT_EQ(ui.mapping, "anonymous rw-p");

    // This page is mapped after the Refresh, so the pane does not know it, and the search has to
    // read the mappings itself to reach it.
    const auto second = child.runStep();
    ASSERT_TRUE(second.has_value() && second->size() == 1);
    std::u16string marker;
    for (unsigned index = 0; index < 16; ++index) {
        char text[8];
        // Each byte becomes five characters such as "0xC3 ", which with the closing zero fit the
        // eight of the buffer. The text is plain ASCII, so copying it character by character into
        // UTF-16 is enough.
        std::snprintf(text, sizeof text, "0x%02X ", remapMarkerByte(second->at(0), index));
        marker += std::u16string(text, text + std::strlen(text));
    }
    ui.editText = marker;
    // The selection leaves the first mapped page and returns to the program's base, so a hit at
    // the second page must come from the search moving it.
    state.upperPane.view().setSelection(pick.memoryBase, 1);
    EXPECT_EQ(run(Command::FindNext), 1);
    EXPECT_EQ(state.upperPane.view().selection.start(), second->at(0))
        << "the search read the mappings afresh";
}

TEST_F(ShellCommandsTest, TheOffsetColumnHoldsTheWholeAddressOfAProcessMappedHigh) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    ProcessPick pick;
    pick.processName = "layout-child";
    pick.processId = child.process->pid();
    pick.memoryBase = 0x55D0C3A4B000; // where a position-independent program is loaded
    ui.explorerAnswers = {pick};
    ASSERT_EQ(run(Command::OpenProcess), 1);
    EXPECT_EQ(state.settings.offsetSize, 6)
        << "six bytes for the addresses up to the highest mapping, not four for the size";

    // A top far above the range (a library picked in the explorer) widens it too.
    state.upperPane.setTop(0x7F0012345000);
    run(Command::ShowDifferences);
    EXPECT_EQ(state.settings.offsetSize, 6);
    // Fourteen hex digits need seven bytes, so the column has to grow by one.
    state.upperPane.setTop(0x10000000000000);
    // The width is worked out when the status is refreshed, not by setTop, so a command that
    // refreshes has to run before the check.
    run(Command::ShowDifferences);
    EXPECT_EQ(state.settings.offsetSize, 7);
}

TEST_F(ShellCommandsTest, AFailedProcessOpenSaysWhyAndKeepsThePick) {
    pid_t gone = 0;
    {
        LayoutChild child = startLayoutChild();
        ASSERT_TRUE(child.process->started());
        gone = child.process->pid();
        // Starting a child and stopping it gives an id that belonged to a real process and no
        // longer does, so the open fails for a real reason.
        child.process->stop();
    }
    ProcessPick pick;
    pick.processName = "gone";
    pick.processId = gone;
    pick.memoryBase = 0x1234000;
    ui.explorerAnswers = {pick};
    EXPECT_EQ(run(Command::OpenProcess), 1);
    ASSERT_THAT(ui.messageTexts(), ElementsAre("Cannot open the process!"));
    EXPECT_FALSE(ui.messages[0].detail.empty());
    // The first explorer gives the pick that fails, the second opens after the message. No answer
    // is left for the second, which ends the command.
    EXPECT_THAT(ui.calls, ::testing::Contains("explorer").Times(2));
    EXPECT_EQ(state.processPick.processId, gone) << "the record is kept for the next explorer run";
    EXPECT_FALSE(state.upperPane.hasSource());
}

TEST_F(ShellCommandsTest, OpenProcessAsksAboutPatchesFirst) {
    openBytes(state.upperPane, {1, 2, 3});
    patchFirstByte(state.upperPane);
    ui.messageAnswers = {MessageAnswer::Cancel};
    EXPECT_EQ(run(Command::OpenProcess), 1);
    EXPECT_THAT(ui.messageTexts(), ElementsAre(SAVE_QUESTION));
    // The question comes before the explorer, so a Cancel means that the user is not asked to
    // choose a process in vain.
    EXPECT_THAT(ui.calls, ::testing::Not(::testing::Contains("explorer")));
    EXPECT_TRUE(state.upperPane.hasPatches());
}

TEST_F(ShellCommandsTest, SaveIntoAProcessThatRefusesReturnsZero) {
    LayoutChild child = startLayoutChild();
    ASSERT_TRUE(child.process->started());
    ASSERT_TRUE(state.upperPane.open(openProcessSource(child.process->pid()), "child"));
    const Byte good = 0x5A;
    const Byte bad = 0x5B;
    state.upperPane.addPatch(child.readWrite(), 1, &good);
    // One Yes for each of the two saves; the second save must ask again because the box was not
    // ticked at the first.
    ui.messageAnswers = {MessageAnswer::Yes, MessageAnswer::Yes};
    EXPECT_EQ(run(Command::Save), 1);
    EXPECT_THAT(child.process->memoryInChild(child.readWrite(), 1), ::testing::Optional(ElementsAre(0x5A)));
    state.upperPane.addPatch(child.unmapped(), 1, &bad);
    ui.messages.clear();
    // A write that the process refuses returns 0, unlike a declined question or a cancelled
    // chooser, which return 1.
    EXPECT_EQ(run(Command::Save), 0);
    const std::string label = "child (" + std::to_string(child.process->pid()) + ")";
    EXPECT_THAT(ui.messageTexts(),
                ElementsAre("Write 1 patched byte into process " + label + "?", "Cannot patch the process!"));
    EXPECT_TRUE(state.upperPane.hasPatches());
}

// A cancelled commit puts back what it wrote; when the process refuses that
// write, the user hears that the process holds part of the patches.
TEST_F(ShellCommandsTest, ACancelledCommitThatCannotPutBackTheBytesSaysSo) {
    // The source is built from bytes in memory, with no real process behind it, hence the id -1 in
    // the question. It lets the commit begin and then refuses the write that should restore the
    // old bytes.
    ASSERT_TRUE(state.upperPane.open(
        {std::make_unique<ShrinkingProcessSource>(std::vector<Byte>(0x100, 0x11), 1), ""}, "child"));
    const std::vector<Byte> patch{1, 2, 3, 4};
    ASSERT_TRUE(state.upperPane.addPatch(0x10, patch.size(), patch.data()));
    // The cancel takes effect during the commit, after the Yes, so there are already written bytes
    // to put back.
    ui.cancelWork = true;
    ui.messageAnswers = {MessageAnswer::Yes};
    run(Command::Save);
    ASSERT_THAT(ui.messageTexts(), ElementsAre("Write 4 patched bytes into process child (-1)?",
                                               "Cannot put back the process's bytes!"));
    EXPECT_EQ(ui.messages[1].detail, "Cannot put back the bytes at 0x10: Input/output error");
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::Error);
    EXPECT_TRUE(state.upperPane.hasPatches());
}

// --- View switches, clicks ---------------------------------------------

TEST_F(ShellCommandsTest, ViewSwitchesKeepOneByteColumn) {
    struct Case {
        const char* name;
        Command command;
        int bytesBefore, charsBefore;
        int bytesAfter, charsAfter;
    };
    // At least one of the two columns stays on. Switching off the last one turns the other on, as
    // in the first and last rows; with both on, just the chosen one goes.
    const Case cases[] = {
        {"bytes off turns chars on", Command::ShowBytes, 1, 0, 0, 1},
        {"bytes on", Command::ShowBytes, 0, 1, 1, 1},
        {"chars off of both", Command::ShowCharacters, 1, 1, 1, 0},
        {"chars off turns bytes on", Command::ShowCharacters, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.settings.showBytes = c.bytesBefore;
        state.settings.showChars = c.charsBefore;
        EXPECT_NE(run(c.command), 0);
        EXPECT_EQ(state.settings.showBytes, c.bytesAfter);
        EXPECT_EQ(state.settings.showChars, c.charsAfter);
    }
}

TEST_F(ShellCommandsTest, TogglesFlipTheirFlagAndRefresh) {
    struct Case {
        Command command;
        std::int32_t Settings::*flag;
    };
    const Case cases[] = {{Command::ShowOffsets, &Settings::showOffset},
                          {Command::ShowDifferences, &Settings::showDiffs},
                          {Command::ZoomIn, &Settings::zoomIn},
                          {Command::ExitOnClose, &Settings::exitOnClose}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The test takes the flag as it finds it instead of assuming a default, and the second run
        // has to bring it back.
        const std::int32_t before = state.settings.*c.flag;
        EXPECT_EQ(run(c.command), 1);
        EXPECT_EQ(state.settings.*c.flag, before == 0 ? 1 : 0);
        run(c.command);
        EXPECT_EQ(state.settings.*c.flag, before == 0 ? 0 : 1);
    }
}

TEST_F(ShellCommandsTest, InputSwitchLaysOutWithoutRefreshing) {
    state.settings.showInput = 0;
    // The 0 returned here is no failure: the setting has changed and the layout was redone, but no
    // refresh was made, as the count at the end shows.
    EXPECT_EQ(run(Command::ShowInput), 0);
    EXPECT_EQ(state.settings.showInput, 1);
    EXPECT_EQ(run(Command::ShowInput), 0);
    EXPECT_EQ(state.settings.showInput, 0);
    EXPECT_THAT(ui.calls, ElementsAre("layout", "layout"));
    EXPECT_EQ(ui.refreshCount, 0);
}

TEST_F(ShellCommandsTest, TitleClickMakesThatPanePrimaryAndActive) {
    openBytes(state.upperPane, {1}, "upper.bin");
    openBytes(state.lowerPane, {2, 3}, "lower.bin");
    ui.upperTitle = "upper.bin";
    ui.lowerTitle = "lower.bin";
    EXPECT_NE(run(Command::ActivateLowerPane), 0);
    EXPECT_EQ(state.primaryPane, PaneSlot::Lower);
    EXPECT_EQ(state.secondaryPane, PaneSlot::Upper);
    EXPECT_EQ(state.activePane, &state.lowerPane);
    // The layout comes before the focus. The titles stay with their own panes, so the click
    // changes which pane is primary without swapping the buffers.
    EXPECT_THAT(ui.calls, ElementsAre("layout", "focus lower"));
    EXPECT_EQ(ui.size, "2 B") << "the status describes the newly active buffer";
    EXPECT_EQ(ui.upperTitle, "upper.bin");
    EXPECT_EQ(ui.lowerTitle, "lower.bin");
    run(Command::ActivateUpperPane);
    EXPECT_EQ(state.primaryPane, PaneSlot::Upper);
    EXPECT_EQ(state.activePane, &state.upperPane);
}

TEST_F(ShellCommandsTest, FieldClicksCycleTheirSettings) {
    std::vector<std::int32_t> wordSizes;
    for (int i = 0; i < 3; ++i) {
        run(Command::CycleWordSize);
        wordSizes.push_back(state.settings.wordSize);
    }
    // The word size doubles from 1 to 4 and then starts over at 1.
    EXPECT_THAT(wordSizes, ElementsAre(2, 4, 1));

    std::vector<std::int32_t> bases;
    for (int i = 0; i < 4; ++i) {
        run(Command::CycleNumberBase);
        bases.push_back(state.settings.baseNumber);
    }
    EXPECT_THAT(bases, ElementsAre(10, 8, 2, 16));
    // 5 is not one of the bases in the cycle, as a stored setting might hold; the click then falls
    // back to 16 instead of staying stuck.
    state.settings.baseNumber = 5;
    run(Command::CycleNumberBase);
    EXPECT_EQ(state.settings.baseNumber, 16);

    state.settings.viewMode = 1;
    EXPECT_EQ(run(Command::SwitchPaneLayout), 0);
    EXPECT_EQ(state.settings.viewMode, 0);
    run(Command::SwitchPaneLayout);
    EXPECT_EQ(state.settings.viewMode, 1);
    // Any value other than 0 leads to 0, so an unknown layout number is cured by one click.
    state.settings.viewMode = 7;
    run(Command::SwitchPaneLayout);
    EXPECT_EQ(state.settings.viewMode, 0);
}

TEST_F(ShellCommandsTest, RotateScreenTurnsTheDisplayTheOtherWay) {
    updateMenuState(state, ui);
    EXPECT_EQ(run(Command::RotateScreen), 1);
    // The first run turns the display from 0 to 270 degrees, and the second turns it back to 0.
    EXPECT_EQ(ui.orientation, 270);
    EXPECT_TRUE(updateMenuState(state, ui).checked(Command::RotateScreen));
    run(Command::RotateScreen);
    EXPECT_EQ(ui.orientation, 0);

    // On a display that cannot turn, the menu item is disabled. The command may still be run
    // directly; it then returns 1 and makes no call to the window.
    ui.rotatable = false;
    ui.calls.clear();
    EXPECT_FALSE(updateMenuState(state, ui).enabled(Command::RotateScreen));
    EXPECT_EQ(run(Command::RotateScreen), 1);
    EXPECT_THAT(ui.calls, IsEmpty());
}

// A value read from outside (a stored number, a broken cast) that names no
// command runs nothing.
TEST_F(ShellCommandsTest, ValuesBeyondTheCommandsAreNotHandled) {
    // The values lie just below the first command, just past the last, and far beyond, so both
    // edges of the range check are covered.
    for (const int value : {-1, static_cast<int>(COMMAND_COUNT), 40000}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(run(static_cast<Command>(value)), 0);
    }
    EXPECT_THAT(ui.calls, IsEmpty());
}

// --- Menus ---------------------------------------------------------------

TEST_F(ShellCommandsTest, MenuStateFollowsTheActiveBufferAndTheClipboard) {
    openBytes(state.upperPane, {1, 2, 3});
    MenuState menu = updateMenuState(state, ui);
    EXPECT_FALSE(menu.enabled(Command::Undo));
    EXPECT_FALSE(menu.enabled(Command::UndoAll));
    // Copy is enabled right after the open, without a selection being made here: a fresh pane
    // already has one.
    EXPECT_TRUE(menu.enabled(Command::Copy));
    EXPECT_FALSE(menu.enabled(Command::Paste));
    EXPECT_TRUE(menu.enabled(Command::Save));

    patchFirstByte(state.upperPane);
    // The patch enables Undo and the copy fills the clipboard, which enables Paste; one refresh of
    // the menu has to pick up both.
    run(Command::Copy);
    menu = updateMenuState(state, ui);
    EXPECT_TRUE(menu.enabled(Command::Undo));
    EXPECT_TRUE(menu.enabled(Command::Paste));

    // The end is the last selected byte, so a start of 5 with an end of 4 has the length 4 - 5 + 1
    // = 0, and there is nothing to copy.
    state.upperPane.view().selection = Selection::between(5, 4);
    EXPECT_FALSE(updateMenuState(state, ui).enabled(Command::Copy)) << "a wrapped-round selection is empty";
}

TEST_F(ShellCommandsTest, MenuChecksFollowTheSettings) {
    state.settings.showOffset = 1;
    state.settings.showBytes = 0;
    state.settings.showChars = 1;
    state.settings.showDiffs = 1;
    state.settings.showInput = 0;
    state.settings.zoomIn = 1;
    state.settings.exitOnClose = 0;
    // The check mark for the rotation comes from the display, not from the settings. 90 degrees
    // counts as rotated too, although the command itself turns to 270.
    ui.orientation = 90;
    const MenuState menu = updateMenuState(state, ui);
    std::vector<bool> checks;
    for (const Command command : {Command::ShowOffsets, Command::ShowBytes, Command::ShowCharacters,
                                  Command::ShowDifferences, Command::ShowInput, Command::ZoomIn}) {
        checks.push_back(menu.checked(command));
    }
    EXPECT_THAT(checks, ElementsAre(true, false, true, true, false, true));
    EXPECT_FALSE(menu.checked(Command::ExitOnClose));
    EXPECT_TRUE(menu.checked(Command::RotateScreen));
    EXPECT_EQ(state.settings.rotateScreen, 1) << "the setting follows the display";
}

TEST_F(ShellCommandsTest, BookmarkSubmenuAfterThreeInsertions) {
    state.upperPane.view().insertBookmark(0x00001000, 1);
    state.upperPane.view().insertBookmark(0x00012345, 16);
    state.upperPane.view().insertBookmark(0x7FFF0000, 2);
    const std::vector<MenuEntry> entries = contextMenuEntries(state);
    std::vector<std::string> texts;
    for (const MenuEntry& entry : entries) {
        texts.push_back(entry.isSeparator() ? "-" : entry.text);
    }
    // "&" before each item's mnemonic letter.
    EXPECT_THAT(texts, ElementsAre("&Undo", "-", "&Copy", "&Paste", "Select &All", "-", "Boo&kmark ", "-",
                                   "&Offsets", "B&ytes", "C&haracters"));
    // Index 6 is the bookmark entry, counting the two separators before it, so a new entry above
    // it in the menu moves this number.
    const MenuEntry& bookmarks = entries[6];
    ASSERT_TRUE(bookmarks.isSubmenu());
    std::vector<std::string> items;
    std::vector<Command> commands;
    for (const MenuEntry& entry : bookmarks.submenu) {
        items.push_back(entry.isSeparator() ? "-" : entry.text);
        // Separators run no command, so they are left out here; the two lists differ in length by
        // the two separators.
        if (!entry.isSeparator()) {
            commands.push_back(entry.command);
        }
    }
    // The submenu has eight places whether they are used or not; after three insertions the five
    // unused ones show address 0 and length 0. An address is split before its last four hex
    // digits, so 0x00012345 reads 0001:2345, and the length in brackets is decimal.
    EXPECT_THAT(items, ElementsAre("&Insert", "-", "7FFF:0000 [2]", "0001:2345 [16]", "0000:1000 [1]",
                                   "0000:0000 [0]", "0000:0000 [0]", "0000:0000 [0]", "0000:0000 [0]",
                                   "0000:0000 [0]", "-", "&Reset All"));
    // Newest first: bookmark 7 at the top.
    EXPECT_THAT(commands,
                ElementsAre(Command::InsertBookmark, Command::Bookmark7, Command::Bookmark6,
                            Command::Bookmark5, Command::Bookmark4, Command::Bookmark3, Command::Bookmark2,
                            Command::Bookmark1, Command::Bookmark0, Command::ResetBookmarks));
}

TEST_F(ShellCommandsTest, BookmarkTextsOfAddressesAbove4GiB) {
    // The part before the colon grows as needed, while the part after it keeps four digits. No
    // digit may be cut off, as the largest 64-bit address in the second check shows.
    EXPECT_EQ(bookmarkMenuText(0x7FFE12345678, 4096), "7FFE1234:5678 [4096]");
    EXPECT_EQ(bookmarkMenuText(0xFFFFFFFFFFFFFFFF, 1), "FFFFFFFFFFFF:FFFF [1]");
}

} // namespace
} // namespace tav::test
