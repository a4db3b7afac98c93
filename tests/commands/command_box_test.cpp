// The input box as command box: the history rules, Clear history and the
// items that run no command.

#include "tests/commands/shell_fixture.h"

#include <gmock/gmock.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;

using CommandBoxTest = ShellTest;

// Checks what a pick or a typed text does to the box's list, its field and the upper pane. The
// tests rely on the order of the list: eight command items at 0 to 7, the empty item at 8, then
// the history from 9, which starts out with four samples. This helper copies the history part, so
// the list must hold at least nine items; with exactly nine the result is empty.
std::vector<std::u16string> historyOf(const FakeUserInterface& ui) {
    return {ui.items.begin() + HISTORY_START_INDEX, ui.items.end()};
}

TEST_F(CommandBoxTest, StartsWithCommandsEmptyItemAndSamples) {
    EXPECT_THAT(ui.items, ElementsAre(u"CMD-CLEAR", u"CMD-GO TO", u"CMD-FIND", u"CMD-FILL", u"CMD-WRITE",
                                      u"CMD-XOR", u"CMD-AND", u"CMD-FIND ALL", u"", u"0x00",
                                      u"\"ASCII\" 0xD 0xA", u"L\"Unicode\"", u"DIFFERENCE"));
}

TEST_F(CommandBoxTest, PickingFillWithAnEmptyFieldSelectsTheEmptyItemAndChangesNothing) {
    openBytes(state.upperPane, {1, 2, 3});
    const auto itemsBefore = ui.items;
    EXPECT_NE(pick(CommandItem::Fill, u""), 0);
    // The matcher wants this to be the one recorded call. The pick still returns nonzero, although
    // neither the list nor the data changes.
    EXPECT_THAT(ui.calls, ElementsAre("select item 8"));
    EXPECT_EQ(ui.editText, u"");
    EXPECT_EQ(ui.items, itemsBefore);
    EXPECT_FALSE(state.upperPane.hasPatches());
}

TEST_F(CommandBoxTest, TheTypedTextGoesToTheTopOfTheHistoryAndBackIntoTheField) {
    openBytes(state.upperPane, {1, 2, 3});
    pick(CommandItem::Write, u"0x55");
    EXPECT_EQ(ui.items[HISTORY_START_INDEX], u"0x55");
    EXPECT_EQ(ui.editText, u"0x55");
    // The one-byte pattern replaces the first byte and leaves the two after it.
    EXPECT_THAT(shown(state.upperPane, 0, 3), ElementsAre(0x55, 2, 3));
}

// The window's field holds 255 characters; a longer text comes from a script
// line, and the command it runs sees it whole.
TEST_F(CommandBoxTest, ATextLongerThanTheWindowsBoxHoldsIsKeptWhole) {
    openBytes(state.upperPane, {1, 2, 3});
    pick(CommandItem::GoTo, std::u16string(300, u'7'));
    EXPECT_EQ(ui.items[HISTORY_START_INDEX], std::u16string(300, u'7'));
    EXPECT_EQ(ui.editText, std::u16string(300, u'7'));
}

TEST_F(CommandBoxTest, TheSameTextTwiceLeavesOneEntry) {
    openBytes(state.upperPane, {1, 2, 3});
    pick(CommandItem::Write, u"0x55");
    pick(CommandItem::Write, u"0x55");
    // Five entries, the new one and the four samples: the second pick must not add a sixth.
    EXPECT_THAT(historyOf(ui),
                ElementsAre(u"0x55", u"0x00", u"\"ASCII\" 0xD 0xA", u"L\"Unicode\"", u"DIFFERENCE"));
}

TEST_F(CommandBoxTest, AnEntryMatchingIgnoringCaseMovesToTheTopInTheNewSpelling) {
    openBytes(state.upperPane, {1, 2, 3});
    pick(CommandItem::GoTo, u"difference");
    // The typed text matches the sample DIFFERENCE, which leaves the end of the list, so the
    // history still has four entries.
    EXPECT_THAT(historyOf(ui), ElementsAre(u"difference", u"0x00", u"\"ASCII\" 0xD 0xA", u"L\"Unicode\""));
}

TEST_F(CommandBoxTest, ATextEqualToACommandItemKeepsTheCommandItem) {
    openBytes(state.upperPane, {1, 2, 3});
    pick(CommandItem::GoTo, u"cmd-fill");
    EXPECT_EQ(ui.items[itemIndex(CommandItem::Fill)], u"CMD-FILL");
    EXPECT_EQ(ui.items[HISTORY_START_INDEX], u"cmd-fill");
    // The 13 items at the start plus the new entry: a match among the command items removes
    // nothing, unlike one in the history.
    EXPECT_EQ(ui.items.size(), 14u);
}

TEST_F(CommandBoxTest, ItemsFromTheEmptyOneOnRunNothing) {
    // The empty item, the first sample and the last one, as 12 is the end of the 13 items at the
    // start.
    for (const int index : {EMPTY_ITEM_INDEX, HISTORY_START_INDEX, 12}) {
        SCOPED_TRACE(index);
        openBytes(state.upperPane, {1, 2, 3});
        const auto itemsBefore = ui.items;
        EXPECT_EQ(pick(index, u"0x55"), 0);
        // The typed text does not enter the history either, unlike with no item picked (-1).
        EXPECT_EQ(ui.items, itemsBefore);
        EXPECT_FALSE(state.upperPane.hasPatches());
    }
}

TEST_F(CommandBoxTest, NoItemKeepsTheTextInTheHistoryAndRunsNothing) {
    openBytes(state.upperPane, {1, 2, 3});
    EXPECT_EQ(pick(-1, u"0x77"), 1);
    EXPECT_EQ(ui.items[HISTORY_START_INDEX], u"0x77");
    EXPECT_FALSE(state.upperPane.hasPatches());
}

TEST_F(CommandBoxTest, ClearHistoryRemovesSamplesAndHistoryButKeepsCommandsAndText) {
    openBytes(state.upperPane, {1, 2, 3});
    pick(CommandItem::Write, u"0x55");
    // Taken after the write, so that a refresh made by the write is not counted against Clear.
    const int refreshes = ui.refreshCount;
    pick(CommandItem::Clear, u"0x66");
    // The eight commands and the empty item are left; the 0x66 in the field is not added to the
    // history.
    EXPECT_EQ(ui.items.size(), 9u);
    EXPECT_EQ(ui.items[8], u"");
    EXPECT_EQ(ui.editText, u"0x66") << "the edit text stays";
    EXPECT_EQ(ui.refreshCount, refreshes) << "Clear history does not refresh";
}

TEST_F(CommandBoxTest, ExactSearchWrapsAroundAfterTheStart) {
    // The search begins after the given index: from 8 it looks at 9 to 12, then goes on from 0 and
    // meets CMD-AND at 6, ignoring case.
    EXPECT_EQ(findInputItemExact(ui, 8, u"cmd-and"), 6);
    EXPECT_EQ(findInputItemExact(ui, 8, u"0X00"), 9);
    EXPECT_EQ(findInputItemExact(ui, 9, u"0x00"), 9) << "wraps round to the start item itself last";
    EXPECT_EQ(findInputItemExact(ui, 8, u"0x0"), -1) << "exact, not a prefix";
}

} // namespace
} // namespace tav::test
