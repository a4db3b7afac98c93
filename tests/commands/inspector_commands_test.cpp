// The inspector's command logic on a real file: its rows at the selection
// start, an edited row as one patch, View > Inspector and the state file
// that remembers it.

#include "commands/commands.h"
#include "commands/inspector_commands.h"
#include "commands/menu_state.h"
#include "commands/startup.h"
#include "commands/status.h"
#include "tests/commands/shell_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tav::test {
namespace {

using ::testing::Contains;
using ::testing::Not;

// An unknown name fails the test and names itself, then falls back to row 0 so that the caller
// still has an index to use. EXPECT is needed here because ASSERT cannot be used in a function
// that returns a value.
std::size_t rowOf(std::string_view name) {
    const auto row = inspectTypeIndex(name);
    EXPECT_TRUE(row.has_value()) << name;
    return row.value_or(0);
}

std::string text(const TemporaryFolder& folder, std::string_view name) {
    const std::vector<std::uint8_t> bytes = folder.readFile(name);
    return {bytes.begin(), bytes.end()};
}

// The path is set in the constructor, after the base class has made the folder and the state, so
// each test has its state file inside its own temporary folder.
class InspectorCommandsTest : public ShellTest {
protected:
    InspectorCommandsTest() { state.stateFilePath = folder.pathOf("state/tav/state"); }
};

TEST_F(InspectorCommandsTest, RowsReadTheSelectionStartAndStopWithTheData) {
    // The first four bytes read as 0x3F800000 in little-endian order, which is the float 1, and as
    // 0x0000803F = 32831 in big-endian order. From address 3 the bytes 3F 41 give 0x413F = 16703.
    openBytes(state.upperPane, {0x00, 0x00, 0x80, 0x3F, 0x41});
    const struct {
        Address selectionStart;
        const char* type;
        const char* value;
    } cases[] = {
        {0, "f32le", "1"}, {0, "u32be", "32831"}, {0, "f64le", ""}, {3, "u8", "63"}, {3, "u16le", "16703"},
        {3, "u32le", ""},  {4, "utf8", "A"},      {4, "u16le", ""}, {5, "u8", ""},   {5, "binary", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.type) + " at " + std::to_string(row.selectionStart));
        state.upperPane.view().setSelection(row.selectionStart, 1);
        // A row is empty when its type needs more bytes than are left: f64le needs 8 of the 5 at
        // address 0, u32le needs 4 of the 2 at address 3, and at address 5 even u8 has none.
        EXPECT_EQ(inspectorRows(state.upperPane)[rowOf(row.type)].value, row.value);
    }
}

TEST_F(InspectorCommandsTest, AnEditedRowIsOnePatchThatUndoTakesBack) {
    openBytes(state.upperPane, {0x10, 0x11, 0x12, 0x13, 0x14});
    state.upperPane.view().setSelection(1, 1);
    // As a big-endian 16-bit number -2 is FF FE, written over addresses 1 and 2. Both bytes go
    // into one patch, so a single Undo takes back the whole value.
    EXPECT_TRUE(editInspectorRow(state, ui, inspectorTarget(state), rowOf("i16be"), "-2"));
    EXPECT_EQ(shown(state.upperPane, 0, 5), (std::vector<std::uint8_t>{0x10, 0xFF, 0xFE, 0x13, 0x14}));
    EXPECT_EQ(state.upperPane.patches().count(), 1u);
    EXPECT_EQ(state.upperPane.view().selection.start(), 1u) << "the selection stays where it was";

    // The f64be row shows nothing with four bytes left, and takes nothing.
    EXPECT_FALSE(editInspectorRow(state, ui, inspectorTarget(state), rowOf("f64be"), "1"));
    // One message in all, so the edit that succeeded before raised none.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "The data ends 4 bytes after the selection start: f64be needs 8, so nothing was written.");
    EXPECT_EQ(state.upperPane.size, 5u) << "the buffer does not grow";
    EXPECT_EQ(state.upperPane.patches().count(), 1u);

    run(Command::Undo);
    // Nine bytes are asked for but five come back, which shows that neither edit made the data
    // longer.
    EXPECT_EQ(shown(state.upperPane, 0, 9), (std::vector<std::uint8_t>{0x10, 0x11, 0x12, 0x13, 0x14}));
}

TEST_F(InspectorCommandsTest, AValueThatDoesNotFitIsRefusedAndWritesNothing) {
    openBytes(state.upperPane, {0x10, 0x11});
    EXPECT_FALSE(editInspectorRow(state, ui, inspectorTarget(state), rowOf("u8"), "300"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(
        ui.messages[0].text,
        "The value does not fit u8: it takes a whole number from 0 to 255, or 0x and at most 2 hex digits.");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_FALSE(state.upperPane.hasPatches());
    // Rows count from zero, so the number of types is the first index past the last row. It is
    // refused like a value that does not fit.
    EXPECT_FALSE(editInspectorRow(state, ui, inspectorTarget(state), INSPECT_TYPE_COUNT, "1"))
        << "no such row";
}

TEST_F(InspectorCommandsTest, WhileWorkRunsRowsTakeNoValueButThePanelStillToggles) {
    openBytes(state.upperPane, {0x10, 0x11});
    // Only the flag is set and no work runs, which is enough for the row edit to be refused.
    state.workRunning = true;
    EXPECT_FALSE(editInspectorRow(state, ui, inspectorTarget(state), rowOf("u8"), "5"));
    EXPECT_FALSE(state.upperPane.hasPatches());
    // This refusal is silent, unlike the one for a value out of range.
    EXPECT_TRUE(ui.messages.empty());
    run(Command::Inspector);
    EXPECT_TRUE(state.inspectorShown);
    EXPECT_TRUE(updateMenuState(state, ui).enabled(Command::Inspector));
}

TEST_F(InspectorCommandsTest, ViewInspectorShowsHidesAndRemembers) {
    openBytes(state.upperPane, {0x10, 0x11});
    refreshStatus(state, ui);
    // The count goes 0, 1, 1 over this test: a refresh reaches the inspector only while it is
    // shown, and hiding it stops further ones.
    EXPECT_EQ(ui.inspectorRefreshCount, 0) << "a hidden inspector is not asked";

    run(Command::Inspector);
    EXPECT_EQ(ui.calls.back(), "show inspector");
    EXPECT_TRUE(updateMenuState(state, ui).checked(Command::Inspector));
    // The whole file is compared, so each toggle rewrites the one line and does not add a second.
    EXPECT_EQ(text(folder, "state/tav/state"), "Inspector = 1\n");
    refreshStatus(state, ui);
    EXPECT_EQ(ui.inspectorRefreshCount, 1);

    run(Command::Inspector);
    EXPECT_EQ(ui.calls.back(), "hide inspector");
    EXPECT_FALSE(updateMenuState(state, ui).checked(Command::Inspector));
    EXPECT_EQ(text(folder, "state/tav/state"), "Inspector = 0\n");
    refreshStatus(state, ui);
    EXPECT_EQ(ui.inspectorRefreshCount, 1);
}

TEST_F(InspectorCommandsTest, TheNextStartShowsWhatTheStateFileRemembers) {
    const struct {
        const char* name;
        const char* stateText;
        bool shown;
    } cases[] = {
        {"shown at the last exit", "Journal = 2\nInspector = 1\n", true},
        {"hidden at the last exit", "Inspector = 0\n", false},
        {"a value it cannot read", "Inspector = yes\n", false},
        {"no line for it", "Journal = 2\n", false},
    };
    for (const auto& startCase : cases) {
        SCOPED_TRACE(startCase.name);
        folder.makeFolder("state/tav");
        folder.writeFile("state/tav/state", startCase.stateText);
        // A new state and interface for each start, so the recorded calls hold only what this
        // start did and nothing is carried over but the state file.
        AppState next;
        FakeUserInterface nextUi;
        StartupPlaces places;
        places.settings = SettingsPlaces{folder.pathOf("config/tav"), folder.pathOf("config.txt")};
        places.noname = std::nullopt;
        places.stateFile = folder.pathOf("state/tav/state");
        initialiseApp(next, nextUi, {}, places);
        // Only a value of 1 shows the inspector. An unreadable value or a missing line leaves it
        // hidden.
        EXPECT_EQ(next.inspectorShown, startCase.shown);
        if (startCase.shown) {
            // The flag alone would not prove that the window was told, so the call to the
            // interface is checked as well.
            EXPECT_THAT(nextUi.calls, Contains("show inspector"));
        } else {
            EXPECT_THAT(nextUi.calls, Not(Contains("show inspector")));
        }
    }
}

} // namespace
} // namespace tav::test
