/*
 * Checks the small key and value file that keeps the program's state: where it lies, how it is
 * created, and how one value is stored without losing the others. storeStateValue goes through the
 * file on disk, while StateValues refuses in memory what could not be read back. Reading is
 * lenient, so a damaged line costs that line alone, and a missing file counts as empty.
 */
#include "settings/state_file.h"
#include "source/user_folders.h"
#include "tests/settings/settings_test_support.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace tav {
namespace {

using test::ScopedEnvironment;
using Entries = std::vector<std::pair<std::string, std::string>>;

// The mask drops the file type and leaves the permission and special bits. If stat fails, the
// check is recorded and the zeroed status gives mode 0.
unsigned modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(StateFile, ItsPlaceFollowsTheEnvironment) {
    test::TemporaryFolder folder;
    {
        SCOPED_TRACE("XDG_STATE_HOME set");
        ScopedEnvironment state("XDG_STATE_HOME", folder.pathOf("state").c_str());
        EXPECT_EQ(defaultStateFilePath(), folder.path() + "/state/tav/state");
    }
    {
        // A relative path would depend on the working directory, so it is treated like an unset
        // variable and the place under HOME is used.
        SCOPED_TRACE("XDG_STATE_HOME relative: ignored");
        ScopedEnvironment state("XDG_STATE_HOME", "relative/state");
        ScopedEnvironment home("HOME", folder.path().c_str());
        EXPECT_EQ(defaultStateFilePath(), folder.path() + "/.local/state/tav/state");
    }
    {
        SCOPED_TRACE("XDG_STATE_HOME unset");
        ScopedEnvironment state("XDG_STATE_HOME", nullptr);
        ScopedEnvironment home("HOME", folder.path().c_str());
        EXPECT_EQ(stateFolder(), folder.path() + "/.local/state/tav");
    }
}

TEST(StateFile, StoringCreatesPrivateFoldersAndAPrivateFile) {
    test::TemporaryFolder folder;
    // The state-home folder does not exist yet, so storing has to make two levels, and both are
    // checked for mode 0700 below.
    ScopedEnvironment state("XDG_STATE_HOME", folder.pathOf("state-home").c_str());
    const std::string path = defaultStateFilePath();
    ASSERT_TRUE(storeStateValue(path, "Inspector", "1"));
    EXPECT_EQ(fileText(folder, "state-home/tav/state"), "Inspector = 1\n");
    EXPECT_EQ(modeOf(folder.pathOf("state-home")), 0700u);
    EXPECT_EQ(modeOf(folder.pathOf("state-home/tav")), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    // Nothing but the file itself is left in the folder: no temporary file.
    EXPECT_EQ(folder.list("state-home/tav"), std::vector<std::string>{"state"});
}

TEST(StateFile, StoringOneKeyKeepsEveryOtherKey) {
    test::TemporaryFolder folder;
    // The value of Last Run contains an equals sign itself: a line is split at its first one,
    // which leaves "a = b" whole.
    const std::string path = folder.writeFile("state", "Journal = 3\nInspector = 0\nLast Run = a = b\n");
    ASSERT_TRUE(storeStateValue(path, "Inspector", "1"));
    // A known key is changed in its place, as Inspector is between its neighbours; a new one goes
    // to the end.
    ASSERT_TRUE(storeStateValue(path, "Window Width", "900"));
    EXPECT_EQ(fileText(folder, "state"),
              "Journal = 3\nInspector = 1\nLast Run = a = b\nWindow Width = 900\n");
}

TEST(StateFile, ReadingSkipsWhatItCannotUse) {
    test::TemporaryFolder folder;
    // The text with the NUL byte needs its length spelled out: 13 bytes for the Journal line and
    // 14 for the Inspector line make 27. Without it the string would stop at the NUL, and the good
    // line after it would not be tested.
    const struct {
        const char* name;
        std::string text;
        Entries expected;
    } cases[] = {
        {"plain", "Inspector = 1\n", {{"Inspector", "1"}}},
        {"no blanks, no final line feed", "Inspector=1", {{"Inspector", "1"}}},
        {"carriage returns and tabs", "\tInspector\t=\t1\r\n", {{"Inspector", "1"}}},
        {"a line without =", "just words\nInspector = 1\n", {{"Inspector", "1"}}},
        {"an empty key", " = 5\nInspector = 1\n", {{"Inspector", "1"}}},
        {"an empty value is a value", "Inspector =\n", {{"Inspector", ""}}},
        {"a NUL byte spoils its line",
         std::string("Journal = \0x\nInspector = 1\n", 27),
         {{"Inspector", "1"}}},
        {"the last of two wins", "Inspector = 0\nInspector = 1\n", {{"Inspector", "1"}}},
        {"binary junk", "\xFF\xFE\x01\x02\n\n\n", {}},
    };
    for (const auto& readCase : cases) {
        SCOPED_TRACE(readCase.name);
        const std::string path = folder.writeFile("state", readCase.text);
        EXPECT_EQ(readStateFile(path).entries(), readCase.expected);
    }
    EXPECT_TRUE(readStateFile(folder.pathOf("missing")).entries().empty());
    EXPECT_TRUE(readStateFile(folder.path()).entries().empty()) << "a folder reads as an empty file";
}

// The reader trims blanks, splits at the first equals sign and ends a value at the line feed. Thus
// "a=b" would come back as the key a, and "1 " as "1". A refused call must leave the earlier value
// untouched, as the last check shows.
TEST(StateFile, KeysAndValuesThatWouldNotReadBackAreRefused) {
    StateValues values;
    EXPECT_TRUE(values.set("Inspector", "1"));
    EXPECT_FALSE(values.set("", "1"));
    EXPECT_FALSE(values.set("a=b", "1"));
    EXPECT_FALSE(values.set(" Inspector", "1"));
    EXPECT_FALSE(values.set("Inspector", "1\nJournal = 2"));
    // The explicit length 2 keeps the NUL in the view.
    EXPECT_FALSE(values.set("Inspector", std::string_view("1\0", 2)));
    EXPECT_FALSE(values.set("Inspector", "1 "));
    EXPECT_EQ(values.entries(), (Entries{{"Inspector", "1"}}));
}

TEST(StateFile, AFailedWriteLeavesTheOldFile) {
    test::TemporaryFolder folder;
    const std::string blocker = folder.writeFile("blocker", "a file, not a folder");
    // The path runs through a plain file, so the folders below it cannot be made.
    EXPECT_FALSE(storeStateValue(blocker + "/tav/state", "Inspector", "1"));
    EXPECT_EQ(fileText(folder, "blocker"), "a file, not a folder");

    // A folder where the file should be: the rename fails and the temporary
    // file goes again.
    folder.makeFolder("state");
    EXPECT_FALSE(storeStateValue(folder.pathOf("state"), "Inspector", "1"));
    // The listing covers the folder in which a temporary file for "state" would lie.
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"blocker", "state"}));
}

} // namespace
} // namespace tav
