/*
 * Checks where the settings file lives and how loading and saving choose between two places, one
 * in the user's config folder and one beside the program. Path helpers are tested on plain
 * strings, then the places taken from the environment, then whole load and save rounds in a
 * temporary folder. loadSettings reports whether the file came from the config folder, and passing
 * that answer to saveSettings makes a session write back to where it read. Saving also counts the
 * run, so a saved total is one higher than the record's.
 */
#include "settings/settings.h"
#include "tests/settings/settings_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tav {
namespace {

using test::ScopedEnvironment;

// Path of the running test binary, the reference for what the code under test must find. readlink
// writes no terminator, so the string is built from the returned length; a failure gives an empty
// string.
std::string programPath() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

TEST(SettingsPlaces, PathBesideTheProgram) {
    // The folder takes 4002 bytes with its two slashes, so a name of 93 bytes makes exactly 4095
    // and is accepted, while 94 makes 4096 and gives no path. The program's own name is dropped
    // and does not count.
    const std::string longFolder = "/" + std::string(4000, 'f') + "/";
    const struct {
        const char* name;
        std::string programPath;
        std::string fileName;
        std::optional<std::string> expected;
    } cases[] = {
        {"ordinary", "/usr/bin/tav", "noname", "/usr/bin/noname"},
        {"program in the root folder", "/tav", "config.txt", "/config.txt"},
        {"only the text after the last slash goes", "/opt/t.a.v/bin/tav-1.4", "noname",
         "/opt/t.a.v/bin/noname"},
        {"no folder at all", "tav", "noname", std::nullopt},
        {"exactly 4095 bytes", longFolder + "tav", std::string(4095 - longFolder.size(), 'n'),
         longFolder + std::string(4095 - longFolder.size(), 'n')},
        {"one byte too long is refused, not cut", longFolder + "tav",
         std::string(4096 - longFolder.size(), 'n'), std::nullopt},
    };
    for (const auto& pathCase : cases) {
        SCOPED_TRACE(pathCase.name);
        EXPECT_EQ(pathBeside(pathCase.programPath, pathCase.fileName), pathCase.expected);
    }
    const std::string self = programPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(pathBesideProgram("noname"), self.substr(0, self.rfind('/') + 1) + "noname");
}

// An installed program keeps its settings in the config folder only: its
// folder is the system's (root could write /usr/bin/config.txt, for every
// user). A program run from a folder of its own keeps the file beside it.
TEST(SettingsPlaces, AProgramInASystemFolderHasNoFileBesideIt) {
    // The match is on whole folder names from the root: /usr2 merely shares letters with /usr, and
    // /tmp/usr/bin has the system path in the middle, so both count as ordinary.
    const struct {
        const char* programPath;
        bool system;
    } cases[] = {
        {"/usr/bin/tav", true}, {"/usr/local/bin/tav", true}, {"/bin/tav", true},
        {"/sbin/tav", true},    {"/opt/tav/tav", true},       {"/home/ada/tav/build/tav", false},
        {"/usr2/tav", false},   {"/tmp/usr/bin/tav", false},  {"/work/build-release/tav", false},
    };
    for (const auto& pathCase : cases) {
        SCOPED_TRACE(pathCase.programPath);
        EXPECT_EQ(isSystemProgramFolder(pathCase.programPath), pathCase.system);
    }
}

TEST(SettingsPlaces, TheConfigFolderFollowsTheEnvironment) {
    test::TemporaryFolder folder;
    const std::string self = programPath();
    const std::string beside = self.substr(0, self.rfind('/') + 1) + "config.txt";
    {
        SCOPED_TRACE("XDG_CONFIG_HOME set");
        ScopedEnvironment config("XDG_CONFIG_HOME", folder.path().c_str());
        const SettingsPlaces places = defaultSettingsPlaces();
        EXPECT_EQ(places.configFolderFile, folder.path() + "/tav");
        EXPECT_EQ(places.besideProgramFile, beside);
    }
    {
        SCOPED_TRACE("XDG_CONFIG_HOME relative: ignored");
        // The relative value must not be joined to the current folder. HOME is set here too,
        // because the lookup then falls back to .config inside it.
        ScopedEnvironment config("XDG_CONFIG_HOME", "relative/config");
        ScopedEnvironment home("HOME", folder.path().c_str());
        EXPECT_EQ(defaultSettingsPlaces().configFolderFile, folder.path() + "/.config/tav");
    }
    {
        SCOPED_TRACE("XDG_CONFIG_HOME unset");
        ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
        ScopedEnvironment home("HOME", folder.path().c_str());
        EXPECT_EQ(defaultSettingsPlaces().configFolderFile, folder.path() + "/.config/tav");
    }
}

// Gives each test its own pair of places. The folder member has to stay above places, whose
// initialiser calls it. The program folder is created beforehand but the config folder is not, so
// its existence later tells whether a save went there.
class LoadAndSave : public ::testing::Test {
protected:
    test::TemporaryFolder folder;
    SettingsPlaces places{folder.pathOf("config/tav"), folder.pathOf("program/config.txt")};

    void SetUp() override { folder.makeFolder("program"); }
};

TEST_F(LoadAndSave, NoFileAnywhereKeepsTheDefaultsAndSavesBesideTheProgram) {
    Settings settings = defaultSettings();
    SettingsTexts texts{u"input", "/path"};
    const bool fromConfigFolder = loadSettings(settings, texts, places);
    EXPECT_FALSE(fromConfigFolder);
    EXPECT_EQ(settings, defaultSettings());
    EXPECT_EQ(texts, (SettingsTexts{u"input", "/path"}));

    EXPECT_TRUE(saveSettings(settings, texts, fromConfigFolder, places));
    EXPECT_NE(fileText(folder, "program/config.txt").find("Total Runs       = 1\n"), std::string::npos);
    EXPECT_FALSE(folder.exists("config"));
}

TEST_F(LoadAndSave, AnEmptyFileInTheConfigFolderKeepsTheSettingsThere) {
    folder.makeFolder("config");
    // The file's presence decides, not its content: an empty one changes no setting yet still
    // makes the load report the config folder, and the save then fills it.
    folder.writeFile("config/tav", "");
    folder.writeFile("program/config.txt", "Zoom In = 1\n");
    Settings settings = defaultSettings();
    SettingsTexts texts;
    const bool fromConfigFolder = loadSettings(settings, texts, places);
    EXPECT_TRUE(fromConfigFolder);
    EXPECT_EQ(settings, defaultSettings()) << "the file beside the program is not read";

    EXPECT_TRUE(saveSettings(settings, texts, fromConfigFolder, places));
    EXPECT_NE(fileText(folder, "config/tav").find("Total Runs       = 1\n"), std::string::npos);
    EXPECT_EQ(fileText(folder, "program/config.txt"), "Zoom In = 1\n");
}

TEST_F(LoadAndSave, TheFileBesideTheProgramIsReadWhenTheConfigFolderHasNone) {
    folder.writeFile("program/config.txt", "Zoom In = 1\nTotal Runs = 41\n");
    Settings settings = defaultSettings();
    SettingsTexts texts;
    const bool fromConfigFolder = loadSettings(settings, texts, places);
    EXPECT_FALSE(fromConfigFolder);
    EXPECT_EQ(settings.zoomIn, 1);
    EXPECT_EQ(settings.totalRuns, 41);

    EXPECT_TRUE(saveSettings(settings, texts, fromConfigFolder, places));
    // 41 came from the file and the save adds this run.
    EXPECT_NE(fileText(folder, "program/config.txt").find("Total Runs       = 42\n"), std::string::npos);
    EXPECT_FALSE(folder.exists("config"));
}

TEST_F(LoadAndSave, AFailedWriteBesideTheProgramFallsBackToTheConfigFolder) {
    // Neither parent folder exists. The save creates missing folders for the config place but not
    // for the one beside the program, so that write fails and the fallback begins.
    const SettingsPlaces unwritable{folder.pathOf("deep/er/config/tav"), folder.pathOf("gone/config.txt")};
    Settings settings = defaultSettings();
    settings.wordSize = 4;
    EXPECT_TRUE(saveSettings(settings, {}, false, unwritable));
    struct stat status {};
    ASSERT_EQ(::stat(folder.pathOf("deep/er/config").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U) << "created configuration folders are private";

    Settings read = defaultSettings();
    SettingsTexts texts;
    EXPECT_TRUE(loadSettings(read, texts, unwritable));
    EXPECT_EQ(read.wordSize, 4);
}

TEST_F(LoadAndSave, BothPlacesFailing) {
    // A regular file in the position of a parent folder stops anything from being opened or
    // created below it, so the fallback has nowhere to go.
    folder.writeFile("blocker", "a file where a folder should be");
    const SettingsPlaces hopeless{folder.pathOf("blocker/tav"), folder.pathOf("gone/config.txt")};
    EXPECT_FALSE(saveSettings(defaultSettings(), {}, false, hopeless));
    EXPECT_FALSE(saveSettings(defaultSettings(), {}, true, hopeless));
    const SettingsPlaces none{};
    EXPECT_FALSE(saveSettings(defaultSettings(), {}, false, none));
    Settings settings = defaultSettings();
    SettingsTexts texts;
    EXPECT_FALSE(loadSettings(settings, texts, none));
    EXPECT_EQ(settings, defaultSettings());
}

TEST(SettingsPlacesFromEnvironment, SavedIntoANewConfigFolderAndReadBack) {
    test::TemporaryFolder folder;
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.pathOf("xdg/config").c_str());
    Settings settings = defaultSettings();
    // 8 differs from the default 16, so reading it back proves that a value came through the file.
    // The calls here pass no places and therefore resolve them from XDG_CONFIG_HOME, whose folder
    // does not exist yet.
    settings.baseNumber = 8;
    ASSERT_TRUE(saveSettings(settings, {u"41 42", "/data"}, true));
    EXPECT_TRUE(folder.exists("xdg/config/tav"));

    Settings read = defaultSettings();
    SettingsTexts texts;
    EXPECT_TRUE(loadSettings(read, texts));
    EXPECT_EQ(read.baseNumber, 8);
    // Loading does not count a run: 0 became 1 in the save and is still 1 after the read.
    EXPECT_EQ(read.totalRuns, 1);
    EXPECT_EQ(texts, (SettingsTexts{u"41 42", "/data"}));
}

} // namespace
} // namespace tav
