// Start-up and shutdown of the main window without the window: settings,
// the files opened into the two panes, and the settings written at the end.

#include "commands/startup.h"
#include "tests/commands/fake_user_interface.h"
#include "tests/support/temporary_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Hands start-up paths that all lie in the test's own temporary folder, so a file exists for it
// only when the test has written that file first.
class StartupTest : public ::testing::Test {
protected:
    // Gives the same paths on each call. The two-run test depends on this: the second start-up
    // looks where the first shutdown wrote.
    StartupPlaces places() const {
        StartupPlaces result;
        result.settings.configFolderFile = folder.pathOf("config/tav");
        // With both settings places given and no config folder made, this is the file in which the
        // two-run test finds the saved settings.
        result.settings.besideProgramFile = folder.pathOf("config.txt");
        result.noname = folder.pathOf("noname");
        result.stateFile = folder.pathOf("state/tav/state");
        result.journalFolder = folder.pathOf("state/tav/journal");
        return result;
    }

    // Being declared first, the folder is destroyed last, after the state whose panes may still
    // hold files opened from it.
    TemporaryFolder folder;
    AppState state;
    FakeUserInterface ui;
};

TEST_F(StartupTest, WithoutFilesBothPanesStayEmptyAndTheLegendsShow) {
    const auto failures = initialiseApp(state, ui, {}, places());
    EXPECT_THAT(failures, IsEmpty());
    EXPECT_FALSE(state.upperPane.hasSource());
    EXPECT_FALSE(state.lowerPane.hasSource());
    EXPECT_EQ(ui.upperTitle, "noname");
    EXPECT_EQ(ui.lowerTitle, "noname");
    EXPECT_EQ(ui.position, "UP");
    EXPECT_EQ(ui.size, "1  2  4");
    EXPECT_EQ(ui.value, "HEX  DEC  OCT  BIN");
    EXPECT_EQ(ui.items.size(), 13u);
    EXPECT_EQ(state.activePane, &state.upperPane);
    EXPECT_EQ(state.settings.baseNumber, 16) << "the defaults are applied";
    // The layout has to be the last call the fake recorded, so a recorded call that start-up made
    // after it would fail here.
    EXPECT_EQ(ui.calls.back(), "layout");
}

TEST_F(StartupTest, NonameOpensBelowAndTheFirstArgumentAbove) {
    folder.writeFile("noname", std::vector<std::uint8_t>{1, 2});
    const std::string first = folder.writeFile("first.bin", std::vector<std::uint8_t>{3, 4, 5});
    initialiseApp(state, ui, {first}, places());
    // The files differ in length, 2 bytes against 3, so the sizes alone tell which file went into
    // which pane.
    EXPECT_EQ(state.lowerPane.size, 2u);
    EXPECT_EQ(ui.lowerTitle, "noname");
    EXPECT_EQ(state.upperPane.size, 3u);
    EXPECT_EQ(ui.upperTitle, "first.bin");
    EXPECT_EQ(state.activePane, &state.upperPane);
}

TEST_F(StartupTest, ASecondArgumentOpensInPlaceOfNoname) {
    folder.writeFile("noname", std::vector<std::uint8_t>{1, 2});
    const std::string first = folder.writeFile("first.bin", std::vector<std::uint8_t>{3});
    const std::string second = folder.writeFile("second.bin", std::vector<std::uint8_t>{4, 5, 6, 7});
    initialiseApp(state, ui, {first, second}, places());
    // Only second.bin has 4 bytes; noname, with 2, exists as well but must give way to it.
    EXPECT_EQ(state.lowerPane.size, 4u);
    EXPECT_EQ(ui.lowerTitle, "second.bin");
}

TEST_F(StartupTest, FilesThatDoNotOpenAreReportedNotShown) {
    const std::string missing = folder.pathOf("missing.bin");
    const auto failures = initialiseApp(state, ui, {missing}, places());
    // An ASSERT, because the lines below index the first entry and must not run on an empty list.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, missing);
    EXPECT_FALSE(failures[0].reason.empty());
    // Start-up puts up no message itself. The caller learns of the failure from the returned list
    // and has to report it.
    EXPECT_THAT(ui.messages, IsEmpty());
    EXPECT_EQ(ui.upperTitle, "noname");
}

// Settings that cannot be written at the end are said: after Exit as a
// message the user sees (an end by a signal goes to the error stream).
TEST_F(StartupTest, SettingsThatCannotBeWrittenAtExitAreSaid) {
    // A plain file stands where the settings path needs a folder, so the write fails whatever
    // rights the user running the tests has.
    const std::string blocker = folder.writeFile("blocker", "a file, not a folder");
    SettingsPlaces unwritable;
    unwritable.configFolderFile = blocker + "/tav/tav";
    // Start-up still gets the ordinary places; only the shutdown below is given the one that
    // cannot be written.
    initialiseApp(state, ui, {}, places());
    state.exitRequested = true;
    shutdownApp(state, ui, unwritable);
    ASSERT_THAT(ui.messageTexts(), ElementsAre("Cannot save the settings!"));
    EXPECT_THAT(ui.messages[0].detail, HasSubstr(blocker + "/tav"));
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
}

TEST_F(StartupTest, SettingsTravelFromOneRunToTheNext) {
    {
        // The first run sits in its own block and talks to the second only through the settings
        // file.
        initialiseApp(state, ui, {}, places());
        ui.editText = u"0x90 0x90";
        state.lastFilePath = "/tmp/last.bin";
        // Octal differs from the default of 16, so finding 8 in the second run proves that the
        // saved value wins over the defaults.
        state.settings.baseNumber = 8;
        shutdownApp(state, ui, places().settings);
    }
    const std::vector<std::uint8_t> bytes = folder.readFile("config.txt");
    const std::string written(bytes.begin(), bytes.end());
    EXPECT_THAT(written, HasSubstr("Last Input       = 0x90 0x90\n"));
    EXPECT_THAT(written, HasSubstr("Last File        = /tmp/last.bin\n"));
    EXPECT_THAT(written, HasSubstr("Total Runs       = 1\n"));

    // A fresh state and a fresh interface: whatever they hold after start-up beyond the defaults
    // was read from the file.
    AppState next;
    FakeUserInterface nextUi;
    initialiseApp(next, nextUi, {}, places());
    EXPECT_EQ(nextUi.editText, u"0x90 0x90");
    EXPECT_EQ(next.lastFilePath, "/tmp/last.bin");
    EXPECT_EQ(next.settings.baseNumber, 8);
}

} // namespace
} // namespace tav::test
