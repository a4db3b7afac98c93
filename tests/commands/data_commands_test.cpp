// The data commands through the dispatch, on real files: searches, the
// pattern commands, the clipboard, Go to and bookmarks.

#include "commands/commands.h"
#include "commands/data_commands.h"
#include "tests/commands/shell_fixture.h"
#include "tests/support/failing_source.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <cerrno>
#include <memory>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using DataCommandsTest = ShellTest;

TEST_F(DataCommandsTest, FindNextFindsOverlappingMatchesOneByOne) {
    openBytes(state.upperPane, {0x41, 0x41, 0x41, 0x41});
    ui.editText = u"0x41 0x41";
    EXPECT_NE(run(Command::FindNext), 0);
    EXPECT_EQ(state.upperPane.view().selection.start(), 1u);
    EXPECT_EQ(state.upperPane.view().selection.end(), 2u);
    EXPECT_NE(run(Command::FindNext), 0);
    EXPECT_EQ(state.upperPane.view().selection.start(), 2u);
    // The next start (3) leaves room for one byte only: the end is reported
    // with the offer to go on from the start (a second search, from 0),
    // and without a Yes the selection stays.
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection.start(), 2u);
    EXPECT_EQ(state.upperPane.view().selection.end(), 3u);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "End of file/block has been reached.");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Question);
    EXPECT_THAT(ui.workLabels, ElementsAre("Searching", "Searching", "Searching", "Searching"));
}

TEST_F(DataCommandsTest, FindNextPutsTheMatchingRowAtTheTop) {
    std::vector<std::uint8_t> bytes(100, 0);
    bytes[57] = 0x99;
    openBytes(state.upperPane, bytes);
    state.panes.bytesPerRow = 10;
    ui.editText = u"0x99";
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection.start(), 57u);
    EXPECT_EQ(state.upperPane.view().topAddress, 50u);
}

TEST_F(DataCommandsTest, FindNextWithEmptyOrNothingParsingDoesNotSearch) {
    for (const std::u16string text : {u"", u"   ", u"\"\""}) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        openBytes(state.upperPane, {1, 2, 3});
        ui.editText = text;
        const int refreshes = ui.refreshCount;
        EXPECT_NE(run(Command::FindNext), 0);
        EXPECT_EQ(state.upperPane.view().selection.start(), 0u);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ui.refreshCount, refreshes + 1);
    }
}

TEST_F(DataCommandsTest, DiffInputsRunTheDifferenceSearchOnBothPanes) {
    for (const std::u16string text : {u"DIFFERENCE", u"  DIFFERENCE\t"}) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        openBytes(state.upperPane, {1, 2, 3, 4, 5, 6}, "upper.bin");
        openBytes(state.lowerPane, {1, 2, 3, 4, 9, 6}, "lower.bin");
        // The lower pane is active: the search still compares upper with
        // lower and moves the active selection.
        state.activePane = &state.lowerPane;
        ui.editText = text;
        run(Command::FindNext);
        EXPECT_EQ(state.lowerPane.view().selection.start(), 4u);
        EXPECT_EQ(state.lowerPane.view().selection.end(), 4u);
        EXPECT_EQ(state.upperPane.view().selection.start(), 0u);
    }
}

// Only the one unquoted word asks for differences: a pattern that starts
// with the bytes "DIFF" is text to find, quoted or not.
TEST_F(DataCommandsTest, TextStartingWithDiffIsSearchedFor) {
    // Both panes differ at 0; "DIFFUSE" stands at 2 in the upper one.
    const std::vector<Byte> upper{0, 0, 'D', 'I', 'F', 'F', 'U', 'S', 'E', 0};
    for (const std::u16string text :
         {u"\"DIFFUSE\"", u"DIFFUSE", u"\"DIFFERENCE\"", u"0x44 0x49 0x46 0x46"}) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        std::vector<Byte> shown = upper;
        if (text == u"\"DIFFERENCE\"") {
            const std::string word = "DIFFERENCE";
            shown.insert(shown.begin() + 2, word.begin(), word.end());
        }
        openBytes(state.upperPane, shown, "upper.bin");
        openBytes(state.lowerPane, {1, 2, 3}, "lower.bin");
        state.activePane = &state.upperPane;
        ui.editText = text;
        run(Command::FindNext);
        EXPECT_EQ(state.upperPane.view().selection.start(), 2u);
        EXPECT_THAT(ui.messageTexts(), IsEmpty());
    }
}

// Edit > Find Next Difference (Ctrl+D) compares the panes whatever the box holds.
TEST_F(DataCommandsTest, FindNextDifferenceIgnoresTheInputBox) {
    openBytes(state.upperPane, {1, 2, 3, 4, 5, 6}, "upper.bin");
    openBytes(state.lowerPane, {1, 2, 9, 4, 9, 6}, "lower.bin");
    for (const std::u16string text : {u"", u"0x05", u"\"DIFFERENCE\""}) {
        state.upperPane.view().setSelection(0, 1);
        ui.editText = text;
        run(Command::FindNextDifference);
        EXPECT_EQ(state.upperPane.view().selection.start(), 2u);
    }
    run(Command::FindNextDifference);
    EXPECT_EQ(state.upperPane.view().selection.start(), 4u);
    run(Command::FindPreviousDifference);
    EXPECT_EQ(state.upperPane.view().selection.start(), 2u);
}

// The difference search stops once per run of differing bytes, each way:
// going down the file at a run's first byte, going up at its last, and both
// panes go to its row.
TEST_F(DataCommandsTest, TheDifferenceSearchStepsByRunsAndMovesBothPanes) {
    // Runs of differing bytes at 0x23..0x25, 0x40 and 0x51..0x5D; the lower
    // file's 16 extra bytes at 0x60 are one more run.
    std::vector<std::uint8_t> upper(0x60, 0x11);
    std::vector<std::uint8_t> lower(0x70, 0x11);
    for (const Size at : {0x23, 0x24, 0x25, 0x40}) {
        lower[at] = 0x99;
    }
    for (Size at = 0x51; at < 0x5E; ++at) {
        lower[at] = 0x99;
    }
    openBytes(state.upperPane, upper, "upper.bin");
    openBytes(state.lowerPane, lower, "lower.bin");
    state.panes.bytesPerRow = 16;
    state.activePane = &state.lowerPane;
    struct Step {
        Command command;
        Address selected;
        Address row;
    };
    const Step steps[] = {
        {Command::FindNextDifference, 0x23, 0x20},     {Command::FindNextDifference, 0x40, 0x40},
        {Command::FindNextDifference, 0x51, 0x50},     {Command::FindNextDifference, 0x60, 0x60},
        {Command::FindPreviousDifference, 0x5D, 0x50}, {Command::FindPreviousDifference, 0x40, 0x40},
        {Command::FindPreviousDifference, 0x25, 0x20},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.selected);
        run(step.command);
        EXPECT_EQ(state.lowerPane.view().selection, Selection::of(step.selected, 1));
        EXPECT_EQ(state.lowerPane.view().topAddress, step.row);
        EXPECT_EQ(state.upperPane.view().topAddress, step.row);
    }
    EXPECT_EQ(state.upperPane.view().selection.start(), 0U) << "the other pane's selection stays";
    // From inside a run both ways step over the rest of it; right after a
    // run, Previous stops at its last byte.
    const Step fromInside[] = {
        {Command::FindNextDifference, 0x60, 0x60},
        {Command::FindPreviousDifference, 0x40, 0x40},
    };
    for (const Step& step : fromInside) {
        state.lowerPane.view().setSelection(0x58, 1);
        run(step.command);
        EXPECT_EQ(state.lowerPane.view().selection, Selection::of(step.selected, 1));
    }
    state.lowerPane.view().setSelection(0x5E, 1);
    run(Command::FindPreviousDifference);
    EXPECT_EQ(state.lowerPane.view().selection, Selection::of(0x5D, 1));
    EXPECT_THAT(ui.messageTexts(), IsEmpty());
}

// A disk that fails part way ends a search with the reason, not with the
// end (or the start) of the file, and the selection stays where it was: for
// Find next, Find previous and the difference search alike.
TEST_F(DataCommandsTest, ASearchStoppedByADiskErrorSaysWhereAndWhy) {
    const auto openFailing = [](BufferPane& pane, const std::string& name) {
        // 64 KiB of zeros whose bytes from 0x9000 on cannot be read.
        ASSERT_TRUE(
            pane.open({std::make_unique<FailingSource>(std::vector<Byte>(0x10000), 0x9000, EIO), ""}, name));
        pane.setRange(true, 0, 0);
    };
    openFailing(state.upperPane, "/media/disk/failing.bin");
    openBytes(state.lowerPane, std::vector<std::uint8_t>(0x10000));
    const char* const message = "Cannot read /media/disk/failing.bin at 0x9000: Input/output error";
    struct Case {
        const char16_t* pattern;
        Command command;
        Address selection;
    };
    for (const Case& search :
         {Case{u"0x41", Command::FindNext, 0x20}, Case{u"DIFFERENCE", Command::FindNext, 0x20},
          Case{u"0x41", Command::FindPrevious, 0xA000}}) {
        SCOPED_TRACE(static_cast<int>(search.command));
        state.activePane = &state.upperPane;
        state.upperPane.view().setSelection(search.selection, 2);
        ui.messages.clear();
        ui.editText = search.pattern;
        run(search.command);
        EXPECT_THAT(ui.messageTexts(), ElementsAre(message));
        EXPECT_EQ(state.upperPane.view().selection.start(), search.selection);
        EXPECT_EQ(state.upperPane.view().selection.length(), 2u);
    }
}

// A file cut short by another program under the mapping a search looks at
// ends the search with the place its data now ends; the selection and the
// patches stay.
TEST_F(DataCommandsTest, AFileCutShortWhileSearchedSaysWhereItsDataEnds) {
    std::vector<std::uint8_t> bytes(Size{8} << 20, 0x11);
    bytes[bytes.size() - 100] = 0x41;
    const std::string path = openBytes(state.upperPane, bytes, "cut.bin");
    const Byte patched = 0x22;
    ASSERT_TRUE(state.upperPane.addPatch(0x10, 1, &patched));
    ui.editText = u"0x41";
    // Twice from the start: the second search looks at the file in place.
    for (int pass = 0; pass < 2; ++pass) {
        state.upperPane.view().setSelection(0, 1);
        run(Command::FindNext);
        ASSERT_EQ(state.upperPane.view().selection.start(), bytes.size() - 100);
    }
    ASSERT_EQ(::truncate(path.c_str(), 0x100000), 0);
    state.upperPane.view().setSelection(0, 1);
    ui.messages.clear();
    run(Command::FindNext);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("Cannot read " + path + " at 0x100000: No data available"));
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0, 1));
    EXPECT_TRUE(state.upperPane.hasPatches());
}

// With no match up to the end the window asks to go on from the start;
// with none anywhere it says so by name; the batch mode keeps the end's text.
TEST_F(DataCommandsTest, ASearchPastTheLastMatchOffersToGoOnFromTheStart) {
    openBytes(state.upperPane, {0x41, 1, 2, 0x41, 3}, "data.bin");
    state.upperPane.view().setSelection(3, 1);
    ui.editText = u"0x41";
    ui.messageAnswers = {MessageAnswer::No, MessageAnswer::Yes};
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(3, 1)) << "No stays";
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(0, 1)) << "Yes goes on from the start";
    ASSERT_EQ(ui.messages.size(), 2U);
    EXPECT_EQ(ui.messages[0].text, "End of file/block has been reached.");
    EXPECT_EQ(ui.messages[0].detail, "Continue from the start?");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);

    ui.messageAnswers = {MessageAnswer::Yes};
    run(Command::FindPrevious);
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(3, 1)) << "back round from the end";
    EXPECT_EQ(ui.messages.back().detail, "Continue from the end?");

    ui.messages.clear();
    ui.editText = u"\"GLIBC\"";
    run(Command::FindNext);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("data.bin: no match for \"GLIBC\""));
    EXPECT_EQ(state.upperPane.view().selection, Selection::of(3, 1));
}

TEST_F(DataCommandsTest, DifferenceSearchReportsWhereTheShorterBufferEnds) {
    openBytes(state.upperPane, {1, 2, 3}, "upper.bin");
    openBytes(state.lowerPane, {1, 2, 3, 4, 5}, "lower.bin");
    ui.editText = u"DIFFERENCE";
    run(Command::FindNext);
    EXPECT_EQ(state.upperPane.view().selection.start(), 3u);
    // The lower file's two bytes past the upper one's end are one run: one stop.
    run(Command::FindNext);
    EXPECT_THAT(ui.messageTexts(), ElementsAre("End of file/block has been reached."));
}

TEST_F(DataCommandsTest, WriteChangesThePatternLengthAndFillTheSelection) {
    struct Case {
        const char* name;
        Command command;
        std::vector<std::uint8_t> expected;
        Size patchLength;
    };
    // Twelve bytes of 0xEE, bytes 1 to 10 selected, the pattern 0xA 0xB 0xC.
    const Case cases[] = {
        {"write", Command::Write, {0xEE, 0xA, 0xB, 0xC, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 3},
        {"fill", Command::Fill, {0xEE, 0xA, 0xB, 0xC, 0xA, 0xB, 0xC, 0xA, 0xB, 0xC, 0xA, 0xEE}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openBytes(state.upperPane, std::vector<std::uint8_t>(12, 0xEE));
        state.upperPane.view().setSelection(1, 10);
        ui.editText = u"0xA 0xB 0xC";
        run(c.command);
        EXPECT_EQ(shown(state.upperPane, 0, 12), c.expected);
        ASSERT_EQ(state.upperPane.patches().count(), 1u);
        EXPECT_EQ(state.upperPane.patches().newest().length, c.patchLength);
    }
}

// Over a gibibyte, a fill and an AND with zeros keep their pattern only,
// while an XOR keeps the bytes it made; the bytes shown are the same either way.
TEST_F(DataCommandsTest, FillAndAndWithZerosKeepOnlyTheirPattern) {
    struct Case {
        const char* name;
        Command command;
        std::u16string input;
        Size bytesKept;
        std::vector<std::uint8_t> lastBytes; // the last three bytes of the gibibyte
    };
    // 2^30 = 3 * 357913941 + 1, so the gibibyte's last byte starts a period.
    const Case cases[] = {
        {"fill", Command::Fill, u"0xA 0xB 0xC", 3, {0xB, 0xC, 0xA}},
        {"and with zeros", Command::And, u"0 0", 2, {0, 0, 0}},
    };
    constexpr Size gibibyte = Size{1} << 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openBytes(state.upperPane, std::vector<std::uint8_t>(12, 0xEE));
        state.upperPane.view().setSelection(0, gibibyte);
        ui.editText = c.input;
        run(c.command);
        ASSERT_EQ(state.upperPane.patches().count(), 1u);
        EXPECT_EQ(state.upperPane.patches().newest().length, gibibyte);
        EXPECT_EQ(state.upperPane.patches().newest().bytes.size(), c.bytesKept);
        EXPECT_EQ(shown(state.upperPane, gibibyte - 3, 8), c.lastBytes) << "nothing lies past the fill";
    }
    // XOR of a file's bytes keeps its pattern as a lens over them: no patch
    // holds the bytes it changed.
    openBytes(state.upperPane, std::vector<std::uint8_t>(12, 0xEE));
    state.upperPane.view().setSelection(2, 8);
    ui.editText = u"0xFF";
    run(Command::Xor);
    EXPECT_EQ(state.upperPane.patches().count(), 0u);
    EXPECT_TRUE(state.upperPane.hasPatches());
    EXPECT_EQ(shown(state.upperPane, 0, 12), (std::vector<std::uint8_t>{0xEE, 0xEE, 0x11, 0x11, 0x11, 0x11,
                                                                        0x11, 0x11, 0x11, 0x11, 0xEE, 0xEE}));
}

TEST_F(DataCommandsTest, XorAndAndCombineTheSelectionWithThePattern) {
    struct Case {
        const char* name;
        Command command;
        std::u16string input;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"xor 0xFF inverts", Command::Xor, u"0xFF", {0xED, 0xCB, 0xA9, 0x87}},
        {"and 0x0F 0xF0 alternates the nibble", Command::And, u"0x0F 0xF0", {0x02, 0x30, 0x06, 0x70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openBytes(state.upperPane, {0x12, 0x34, 0x56, 0x78, 0x9A});
        state.upperPane.view().setSelection(0, 4);
        ui.editText = c.input;
        run(c.command);
        std::vector<std::uint8_t> expected = c.expected;
        expected.push_back(0x9A);
        EXPECT_EQ(shown(state.upperPane, 0, 5), expected);
    }
}

TEST_F(DataCommandsTest, XorPastTheEndOfTheDataCombinesWithZeros) {
    openBytes(state.upperPane, {0x0F, 0x0F});
    state.upperPane.view().setSelection(1, 3);
    ui.editText = u"0xF0";
    run(Command::Xor);
    EXPECT_THAT(shown(state.upperPane, 0, 4), ElementsAre(0x0F, 0xFF, 0xF0, 0xF0));
}

TEST_F(DataCommandsTest, PasteWritesTheWholeClipboardAndUndoRestoresTheSize) {
    openBytes(state.upperPane, {1, 2, 3, 4, 5, 6});
    state.upperPane.view().setSelection(1, 3);
    run(Command::Copy);
    ASSERT_TRUE(state.clipboardBytes.has_value());
    EXPECT_THAT(*state.clipboardBytes, ElementsAre(2, 3, 4));
    // Into a one-byte selection near the end: the patch grows the buffer.
    state.upperPane.view().setSelection(5, 1);
    run(Command::Paste);
    EXPECT_EQ(state.upperPane.size, 8u);
    EXPECT_THAT(shown(state.upperPane, 0, 8), ElementsAre(1, 2, 3, 4, 5, 2, 3, 4));
    run(Command::Undo);
    EXPECT_EQ(state.upperPane.size, 6u);
    EXPECT_THAT(shown(state.upperPane, 0, 8), ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST_F(DataCommandsTest, CopyAtTheEndOfTheDataHoldsWhatWasThere) {
    openBytes(state.upperPane, {1, 2, 3});
    state.upperPane.view().setSelection(1, 10);
    const int refreshes = ui.refreshCount;
    run(Command::Copy);
    ASSERT_TRUE(state.clipboardBytes.has_value());
    EXPECT_THAT(*state.clipboardBytes, ElementsAre(2, 3));
    EXPECT_EQ(ui.refreshCount, refreshes) << "Copy changes nothing visible";
}

TEST_F(DataCommandsTest, CopyOfAnImpossibleLengthSaysSoAndLeavesNoClipboard) {
    openBytes(state.upperPane, {1, 2, 3});
    state.upperPane.view().setSelection(0, 2);
    run(Command::Copy);
    ASSERT_TRUE(state.clipboardBytes.has_value());
    // A selection whose end lies before its start holds nothing to copy.
    state.upperPane.view().selection = Selection::between(2, 0);
    run(Command::Copy);
    EXPECT_FALSE(state.clipboardBytes.has_value());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Cannot copy the data!");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    // Paste without a clipboard changes nothing.
    run(Command::Paste);
    EXPECT_FALSE(state.upperPane.hasPatches());
}

TEST_F(DataCommandsTest, PatternCommandsOverAnEmptySelectionAddNoPatch) {
    for (const Command id : {Command::Fill, Command::Xor, Command::And}) {
        SCOPED_TRACE(id);
        openBytes(state.upperPane, {1, 2, 3});
        // Halfway through a backward drag the end lies below the start.
        state.upperPane.view().selection = Selection::between(2, 0);
        ui.editText = u"0xFF";
        run(id);
        EXPECT_FALSE(state.upperPane.hasPatches());
    }
}

TEST_F(DataCommandsTest, GoToTakesTheFirstEightBytesAsALittleEndianAddress) {
    struct Case {
        std::u16string input;
        Address expected;
    };
    const Case cases[] = {
        {u"0x10 0x20", 0x2010},
        {u"4096", 0x1000},
        {u"0x7FFE12345678", 0x7FFE12345678},
        {u"1 2 3 4 5 6 7 8 9", 0x0807060504030201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input.begin(), c.input.end()));
        openBytes(state.upperPane, {1, 2, 3});
        ui.editText = c.input;
        run(Command::GoTo);
        EXPECT_EQ(state.upperPane.view().topAddress, c.expected);
        // The one byte there is selected, for typing.
        EXPECT_EQ(state.upperPane.view().selection, Selection::of(c.expected, 1));
    }
}

TEST_F(DataCommandsTest, UndoAllAsksFirst) {
    struct Case {
        const char* name;
        MessageAnswer answer;
        int result;
        std::size_t patchesLeft;
    };
    const Case cases[] = {{"yes", MessageAnswer::Yes, 1, 0}, {"no", MessageAnswer::No, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openBytes(state.upperPane, {1, 2, 3});
        ui.editText = u"0xFF";
        run(Command::Write);
        run(Command::Write);
        ui.messages.clear();
        ui.messageAnswers = {c.answer};
        const int refreshes = ui.refreshCount;
        EXPECT_EQ(run(Command::UndoAll) != 0, c.result != 0);
        EXPECT_EQ(state.upperPane.patches().count(), c.patchesLeft);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Are you sure you want to do it?");
        EXPECT_EQ(ui.messages[0].detail, "Undo All takes back 2 edits.");
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui.refreshCount, refreshes + (c.result != 0 ? 1 : 0));
    }
}

TEST_F(DataCommandsTest, UndoAllCountsEditsAndThePatchesOfEditsThatMadeSeveral) {
    struct Case {
        const char* name;
        std::vector<bool> joins; // by patch, oldest first: joined to the one before
        const char* detail;
    };
    const Case cases[] = {
        {"one", {false}, "Undo All takes back 1 edit."},
        {"three", {false, false, false}, "Undo All takes back 3 edits."},
        {"an import of three", {false, true, true}, "Undo All takes back 1 edit (3 patches)."},
        {"a byte and an import of two", {false, false, true}, "Undo All takes back 2 edits (3 patches)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openBytes(state.upperPane, {1, 2, 3});
        for (std::size_t i = 0; i < c.joins.size(); ++i) {
            const Byte byte = 0x80;
            ASSERT_TRUE(state.upperPane.addPatch(i, 1, &byte, c.joins[i]));
        }
        ui.messages.clear();
        ui.messageAnswers = {MessageAnswer::No};
        run(Command::UndoAll);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].detail, c.detail);
    }
}

TEST_F(DataCommandsTest, SelectAllAndBackToStart) {
    openBytes(state.upperPane, {1, 2, 3, 4, 5});
    run(Command::SelectAll);
    EXPECT_EQ(state.upperPane.view().selection.start(), 0u);
    EXPECT_EQ(state.upperPane.view().selection.end(), 4u);
    state.upperPane.setTop(3);
    EXPECT_NE(run(Command::BackToStart), 0);
    EXPECT_EQ(state.upperPane.view().selection.start(), 0u);
    EXPECT_EQ(state.upperPane.view().selection.end(), 0u);
    EXPECT_EQ(state.upperPane.view().topAddress, 0u);
}

TEST_F(DataCommandsTest, BookmarkCommandsInsertJumpAndReset) {
    openBytes(state.upperPane, std::vector<std::uint8_t>(64, 0));
    state.upperPane.view().setSelection(0x10, 4);
    run(Command::InsertBookmark);
    state.upperPane.view().setSelection(0x30, 1);
    run(Command::InsertBookmark);
    run(bookmarkJump(6));
    EXPECT_EQ(state.upperPane.view().topAddress, 0x10u);
    EXPECT_EQ(state.upperPane.view().selection.start(), 0x30u) << "the selection does not move";
    run(bookmarkJump(7));
    EXPECT_EQ(state.upperPane.view().topAddress, 0x30u);
    run(Command::ResetBookmarks);
    Size length = 1;
    EXPECT_EQ(state.upperPane.view().bookmarkAt(7, &length), 0u);
    EXPECT_EQ(length, 0u);
}

TEST_F(DataCommandsTest, UpDownDownArrowRunsFindNext) {
    openBytes(state.upperPane, {0, 7, 0, 7});
    ui.editText = u"7";
    upDownChange(state, ui, 1);
    EXPECT_EQ(state.upperPane.view().selection.start(), 1u);
    upDownChange(state, ui, 1);
    EXPECT_EQ(state.upperPane.view().selection.start(), 3u);
}

TEST_F(DataCommandsTest, FindShowsTheInputBoxAndLeavesTheSearchToEnter) {
    openBytes(state.upperPane, {0, 7});
    state.settings.showInput = 0;
    ui.editText = u"7";
    run(Command::Find);
    EXPECT_EQ(state.settings.showInput, 1);
    EXPECT_THAT(ui.calls, ElementsAre("layout", "focus input"));
    EXPECT_EQ(state.upperPane.view().selection.start(), 0u);
    EXPECT_EQ(enterInInputBox(state, ui, u"7"), 1);
    EXPECT_EQ(state.upperPane.view().selection.start(), 1u);
    EXPECT_EQ(ui.inputItemText(HISTORY_START_INDEX), u"7");
}

} // namespace
} // namespace tav::test
