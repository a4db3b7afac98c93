// The structure panel's commands without a window: Open Format picks a
// definition or refuses one that does not load, the panel reads the active
// buffer with it, a field's bytes are selected and its value written by
// the inspector's rules.

#include "commands/structure_commands.h"
#include "tests/commands/shell_fixture.h"
#include "tests/support/scoped_environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;

// Describes a byte at offset 0 and a big-endian 16-bit number at offset 1, three bytes in all. The
// file-extension entry is what lets a file named sample.two find this definition without a pick.
const char* const TWO_FIELDS = "meta:\n  id: two\n  endian: be\n  file-extension: two\nseq:\n"
                               "  - id: kind\n    type: u1\n  - id: length\n    type: u2\n";

// Points the user's data folder into the temporary folder, so that definitions installed for the
// person running the tests cannot be found and change a result.
class StructureCommandsTest : public ShellTest {
protected:
    // The base class is built first, so folder already exists when its path is needed here.
    StructureCommandsTest() : data_("XDG_DATA_HOME", folder.pathOf("data").c_str()) {}
    ScopedEnvironment data_;
};

TEST_F(StructureCommandsTest, OpenFormatPicksTheDefinitionAndShowsThePanel) {
    // With the definition above, 7 is the first field and 0x01, 0x02 the second; the 9 lies past
    // both and shows whether an edit reaches too far.
    openBytes(state.upperPane, {7, 0x01, 0x02, 9});
    const std::string definition = folder.writeFile("two.ksy", TWO_FIELDS);
    // The answer must be queued before the command runs, because the chooser is asked during the
    // call.
    ui.fileChooserAnswers.push_back(definition);
    EXPECT_EQ(openFormatCommand(state, ui), 1);
    EXPECT_EQ(state.structureFormat, definition);
    EXPECT_TRUE(state.structureShown);
    EXPECT_THAT(ui.calls, ElementsAre("open chooser", "show structure"));

    StructureReading reading = readActiveStructure(state);
    ASSERT_NE(reading.tree, nullptr) << reading.message;
    StructureNode& root = reading.tree->root();
    ASSERT_EQ(root.childCount(), 2U);
    // Big-endian: 0x01 * 256 + 0x02 = 258. Read the other way round, the bytes would give 513.
    EXPECT_EQ(root.child(1)->value(), "258 (0x102)");

    selectStructureField(state, ui, *root.child(1), reading.base);
    EXPECT_EQ(state.upperPane.view().selection.start(), 1U);
    EXPECT_EQ(state.upperPane.view().selection.length(), 2U);

    // The edit is worked out from the node and the base address of the reading, and carries its
    // own type, so the write below needs no node.
    const auto edit = structureEditOf(*root.child(1), reading.base);
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->type, "u16be");
    EXPECT_TRUE(editStructureField(state, ui, *edit, "0xBEEF"));
    EXPECT_EQ(shown(state.upperPane, 0, 4), (std::vector<std::uint8_t>{7, 0xBE, 0xEF, 9}));
    // Both bytes go in as one patch, not as one patch for each byte.
    EXPECT_EQ(state.upperPane.patches().count(), 1U);
    // The buffer changed: the panel knows to read it again.
    EXPECT_NE(structureSourceOf(state), StructureSource{});
}

// Every edit tells the panel to read the buffer again, also those that
// leave the patch count, the newest patch and the size as they were.
TEST_F(StructureCommandsTest, EveryEditMakesTheSourceNew) {
    // Six bytes leave room for the deletes at 4 and 3 behind the patched byte.
    openBytes(state.upperPane, {7, 0x01, 0x02, 9, 4, 5});
    BufferPane& pane = state.upperPane;
    const Byte high = 0xB0;
    // The first step rewrites the newest patch, so there must be one at address 1: 0xB0 becomes
    // 0xBE.
    ASSERT_TRUE(pane.addPatch(1, 1, &high));
    struct Step {
        const char* name;
        bool (*edit)(BufferPane& edited);
    };
    // The order matters, since each step works on what the one before left: the undo takes back
    // the delete just above it. The size goes from 6 to 6, 5, 6 and 5.
    const Step steps[] = {
        {"the low digit of the typed byte",
         [](BufferPane& edited) { return edited.rewriteNewestByte(1, 0xBE); }},
        {"a delete, which adds no patch", [](BufferPane& edited) { return edited.deleteBytes(4, 1); }},
        {"its undo", [](BufferPane& edited) { return edited.undo(); }},
        {"a delete of as many bytes elsewhere", [](BufferPane& edited) { return edited.deleteBytes(3, 1); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Taken anew before each step, so that every edit has to change the source by itself.
        const StructureSource before = structureSourceOf(state);
        ASSERT_TRUE(step.edit(pane)) << pane.lastError();
        EXPECT_NE(structureSourceOf(state), before);
    }
}

TEST_F(StructureCommandsTest, ADefinitionThatDoesNotLoadIsRefusedWithItsPlace) {
    openBytes(state.upperPane, {1});
    const std::string definition =
        folder.writeFile("bad.ksy", "seq:\n  - id: a\n    type: u1\n    sizee: 1\n");
    ui.fileChooserAnswers.push_back(definition);
    EXPECT_EQ(openFormatCommand(state, ui), 0);
    ASSERT_EQ(ui.messages.size(), 1U);
    EXPECT_EQ(ui.messages[0].text, "Cannot read the format definition!");
    // The place is line and column, both counted from 1: sizee stands on the fourth line after
    // four spaces, hence 4:5.
    EXPECT_EQ(ui.messages[0].detail, definition + ":4:5: the key 'sizee' is not supported in a field");
    // A refused definition leaves nothing behind: no format is picked and the panel stays hidden.
    EXPECT_EQ(state.structureFormat, "");
    EXPECT_FALSE(state.structureShown);
}

TEST_F(StructureCommandsTest, WithoutAPickTheDefinitionIsFoundInTheUsersFolder) {
    // This is the folder tav/formats below the XDG_DATA_HOME that the fixture set.
    folder.makeFolder("data/tav/formats");
    const std::string definition = folder.writeFile("data/tav/formats/two.ksy", TWO_FIELDS);
    openBytes(state.upperPane, {1, 2, 3}, "sample.two");
    const StructureReading reading = readActiveStructure(state);
    EXPECT_EQ(reading.definitionPath, definition);
    ASSERT_NE(reading.tree, nullptr);

    // The same bytes under another extension: only the name differs, so the name must have decided
    // the match above.
    openBytes(state.upperPane, {1, 2, 3}, "sample.bin");
    const StructureReading none = readActiveStructure(state);
    EXPECT_EQ(none.tree, nullptr);
    EXPECT_EQ(none.message, "No format definition fits this data. File > Open Format... picks one.");
}

// One command toggles the panel and returns 1 both ways. No file is open here, so showing the
// panel does not depend on data.
TEST_F(StructureCommandsTest, TheStructureCommandShowsAndHidesThePanel) {
    EXPECT_EQ(run(Command::Structure), 1);
    EXPECT_TRUE(state.structureShown);
    EXPECT_EQ(run(Command::Structure), 1);
    EXPECT_FALSE(state.structureShown);
    EXPECT_THAT(ui.calls, ElementsAre("show structure", "hide structure"));
}

} // namespace
} // namespace tav::test
