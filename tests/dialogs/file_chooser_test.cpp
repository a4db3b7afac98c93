/*
 * Runs the file chooser against a real folder tree, built anew for each fixture test. A
 * FileChooser splits the path it is given into a folder, kept with its trailing slash, and a file
 * name. Activating an up or folder row changes the folder and refills the rows, while activating a
 * file row only sets the name. The result is then put together from folder and name, within a
 * limit on the path's length. The suggested file names are tested apart from this, with fixed
 * times and with the clock.
 */
#include "dialogs/file_chooser.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

std::vector<std::string> namesOf(const std::vector<ListRow>& rows) {
    std::vector<std::string> names;
    for (const ListRow& row : rows) {
        names.push_back(row.columns[0]);
    }
    return names;
}

// The folder's entries in the order the system enumerates them, each with
// whether it is a folder (following links).
std::vector<std::pair<std::string, bool>> enumerationOrder(const std::string& folder) {
    std::vector<std::pair<std::string, bool>> entries;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        return entries;
    }
    while (dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat status {};
        // stat follows links, so a link to a folder counts as a folder, while a dangling link
        // makes stat fail and counts as a file. The name is joined without a separator, so the
        // folder passed in must end in a slash.
        bool isFolder = ::stat((folder + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        entries.emplace_back(name, isFolder);
    }
    ::closedir(directory);
    return entries;
}

class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temporary_.path() + "/";
        for (const char* folder : {"A", "A/B", "A/B/C", "A/D", "A/E", ".hidden folder"}) {
            temporary_.makeFolder(folder);
        }
        for (const char* file : {"A/one.bin", "A/two.bin", "A/.three", "A/B/x.bin", "top.txt"}) {
            temporary_.writeFile(file, "data");
        }
        // One link leads to a folder and the next to nothing, so the tests can tell following a
        // link from looking at the link itself.
        ASSERT_EQ(::symlink((root_ + "A/B").c_str(), (root_ + "A/link to B").c_str()), 0);
        ASSERT_EQ(::symlink((root_ + "missing").c_str(), (root_ + "A/dangling").c_str()), 0);
    }

    test::TemporaryFolder temporary_;
    std::string root_; // with its trailing "/"
};

// The working folder as a whole path with its "/".
std::string workingFolder() {
    char folder[4096];
    EXPECT_NE(::getcwd(folder, sizeof folder), nullptr);
    // The root already ends in its slash; another would give two.
    return std::string(folder) + (std::string(folder) == "/" ? "" : "/");
}

TEST_F(FileChooserTest, OpeningSplitsFolderAndName) {
    struct Case {
        const char* name;
        std::string path;
        std::string folder;
        std::string fileName;
    };
    const Case cases[] = {
        {"folder and name", root_ + "A/a.bin", root_ + "A/", "a.bin"},
        {"ends with a slash", root_ + "A/", root_ + "A/", ""},
        // Without a folder, or with a relative one, the list is in the
        // working folder, spelled out in the header.
        {"name only", "a.bin", workingFolder(), "a.bin"},
        {"empty", "", workingFolder(), ""},
        {"relative folder", "sub/a.bin", workingFolder() + "sub/", "a.bin"},
        {"root file", "/a.bin", "/", "a.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileChooser chooser(c.path);
        EXPECT_EQ(chooser.folder(), c.folder);
        EXPECT_EQ(chooser.header(), c.folder);
        EXPECT_EQ(chooser.name(), c.fileName);
        EXPECT_EQ(chooser.okVisible(), !c.fileName.empty());
    }
}

TEST_F(FileChooserTest, RowsAreUpThenFoldersThenFilesEachSortedByName) {
    // These names tell a sort that ignores case from one by bytes, which would put Zeta.bin before
    // alpha.bin and c after E.
    temporary_.writeFile("A/Zeta.bin", "data");
    temporary_.writeFile("A/alpha.bin", "data");
    temporary_.makeFolder("A/c");
    FileChooser chooser(root_ + "A/a.bin");
    // Hidden entries are listed; a link to a folder is a folder, a dangling
    // one a file; letters of either case sort together.
    EXPECT_EQ(namesOf(chooser.rows()),
              (std::vector<std::string>{"..", "B", "c", "D", "E", "link to B", ".three", "alpha.bin",
                                        "dangling", "one.bin", "two.bin", "Zeta.bin"}));

    // In this tree the one-letter names are exactly the real folders, so the length of a name
    // tells them from the files.
    for (const ListRow& row : chooser.rows()) {
        SCOPED_TRACE(row.columns[0]);
        if (row.columns[0] == "..") {
            EXPECT_EQ(row.kind, ITEM_UP);
            EXPECT_EQ(row.image, IMAGE_FOLDER);
        } else if (row.columns[0] == "link to B" || row.columns[0].size() == 1) {
            EXPECT_EQ(row.kind, ITEM_FOLDER);
            EXPECT_EQ(row.image, IMAGE_FOLDER);
        } else {
            EXPECT_EQ(row.kind, ITEM_FILE);
            EXPECT_EQ(row.image, IMAGE_DOCUMENT);
        }
    }
}

TEST_F(FileChooserTest, TheRootHasNoUpRowAndListsItsFoldersFirst) {
    FileChooser chooser("/");
    std::size_t folders = 0;
    for (const auto& entry : enumerationOrder("/")) {
        folders += entry.second ? 1 : 0;
    }
    const std::vector<ListRow>& rows = chooser.rows();
    // The sizes agree only if no up row is added. The rows up to the number of folders must then
    // be folders and the rest files.
    ASSERT_EQ(rows.size(), enumerationOrder("/").size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(rows[index].columns[0]);
        EXPECT_EQ(rows[index].kind, index < folders ? ITEM_FOLDER : ITEM_FILE);
    }
    EXPECT_EQ(namesOf(rows).front(), "bin") << "Debian's root: bin, boot, dev, etc, home ...";
    EXPECT_EQ(chooser.header(), "/");
}

TEST_F(FileChooserTest, GoingUpAndIntoFolders) {
    FileChooser chooser(root_ + "A/B/");
    // Looks the row up by name each time, because a step refills the list and the indices change.
    // A failed ASSERT in here leaves only the lambda, not the test.
    auto activateNamed = [&chooser](const std::string& name) {
        std::vector<std::string> names = namesOf(chooser.rows());
        auto found = std::find(names.begin(), names.end(), name);
        ASSERT_NE(found, names.end()) << name;
        ASSERT_TRUE(chooser.activate(static_cast<std::size_t>(found - names.begin())));
    };
    activateNamed("C");
    EXPECT_EQ(chooser.folder(), root_ + "A/B/C/");
    EXPECT_EQ(namesOf(chooser.rows()), std::vector<std::string>{".."}); // an empty folder
    activateNamed("..");
    activateNamed("..");
    EXPECT_EQ(chooser.folder(), root_ + "A/");
    activateNamed("link to B");
    // The path keeps the link's own name instead of its target's, though the rows are those of
    // A/B.
    EXPECT_EQ(chooser.folder(), root_ + "A/link to B/");
    EXPECT_EQ(namesOf(chooser.rows()), (std::vector<std::string>{"..", "C", "x.bin"}));
    EXPECT_EQ(chooser.header(), root_ + "A/link to B/");

    // Up, step by step, to the root, where ".." is gone.
    while (chooser.folder() != "/") {
        ASSERT_EQ(chooser.rows().front().kind, ITEM_UP);
        std::string before = chooser.folder();
        ASSERT_TRUE(chooser.activate(0));
        // The folder must get shorter with each step, or the loop might never reach the root.
        ASSERT_LT(chooser.folder().size(), before.size());
    }
    for (const ListRow& row : chooser.rows()) {
        EXPECT_NE(row.kind, ITEM_UP);
    }
}

TEST_F(FileChooserTest, PickingAFileSetsTheNameWithoutRefilling) {
    FileChooser chooser(root_ + "A/B/");
    EXPECT_FALSE(chooser.okVisible());
    // A copy, so that it can be compared with the list after the pick. later.bin is written in
    // between and must not appear until the list is filled again.
    std::vector<ListRow> rowsBefore = chooser.rows();
    ASSERT_EQ(namesOf(rowsBefore).back(), "x.bin");
    temporary_.writeFile("A/B/later.bin", "new");
    ASSERT_TRUE(chooser.activate(rowsBefore.size() - 1));
    EXPECT_EQ(chooser.name(), "x.bin");
    EXPECT_TRUE(chooser.okVisible());
    EXPECT_EQ(chooser.rows(), rowsBefore);
    chooser.fillFolderList(); // the refresh request sees the new file
    EXPECT_EQ(chooser.rows().size(), rowsBefore.size() + 1);
}

TEST_F(FileChooserTest, ResultJoinsFolderAndNameOrKeepsTheFolderAlone) {
    FileChooser chooser(root_ + "A/B/");
    chooser.setName("x.bin");
    EXPECT_EQ(chooser.result(), root_ + "A/B/x.bin");
    chooser.setName("");
    EXPECT_FALSE(chooser.okVisible());
    EXPECT_EQ(chooser.result(), root_ + "A/B/");
    FileChooser relative("a.bin");
    EXPECT_EQ(relative.result(), workingFolder() + "a.bin") << "the same file, as a whole path";
    chooser.setName("sub/y.bin");
    EXPECT_EQ(chooser.result(), root_ + "A/B/sub/y.bin") << "a relative path is under the folder";
    chooser.setName("/elsewhere/z.bin");
    EXPECT_EQ(chooser.result(), "/elsewhere/z.bin") << "a whole path typed as the name stands for itself";
}

TEST_F(FileChooserTest, AFolderThatCannotBeReadShowsOnlyTheUpRow) {
    FileChooser chooser(root_ + "gone/file.bin");
    EXPECT_EQ(namesOf(chooser.rows()), std::vector<std::string>{".."});
    EXPECT_EQ(chooser.header(), root_ + "gone/");
    // The up row has index 0 and is the only one, so 1 is past the end and is refused.
    EXPECT_FALSE(chooser.activate(1));
}

// The working folder belongs to the whole process, so it is put back before the results are
// checked. Everything the checks need, the step up included, is therefore taken while it is still
// A/B.
TEST_F(FileChooserTest, TheEmptyFolderListsTheWorkingFolderWithItsPathAndUpRow) {
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir((root_ + "A/B").c_str()), 0);
    const std::string working = workingFolder(); // A/B as the system spells it
    FileChooser chooser("");
    const std::vector<std::string> names = namesOf(chooser.rows());
    const std::string header = chooser.header();
    // ".." leads out of the working folder.
    const bool upped = chooser.activate(0);
    const std::string upFolder = chooser.folder();
    ASSERT_EQ(::chdir(saved), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"..", "C", "x.bin"}));
    EXPECT_EQ(header, working);
    EXPECT_TRUE(upped);
    EXPECT_EQ(upFolder + "B/", working);
}

TEST_F(FileChooserTest, StepsPastTheLongestPathAreRefused) {
    // Folders nested until the remaining room is at most one file name.
    std::string folder = root_;
    // Each pass uses up length + 1 bytes, the one being the slash. With 400 bytes left, 200
    // letters are added and 199 bytes remain; with 280 left, the second bound gives 179 letters
    // and 100 remain. The loop so leaves from 100 to 255 bytes, enough for the names below and not
    // too much for a single one.
    while (MAX_PATH_BYTES - folder.size() > 255) {
        std::size_t length = std::min<std::size_t>(200, MAX_PATH_BYTES - folder.size() - 101);
        folder += std::string(length, 'd') + "/";
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << folder.size();
    }
    std::size_t room = MAX_PATH_BYTES - folder.size();
    // "f..." fills the path exactly, so with its "/" it does not fit; "g..." does.
    ASSERT_EQ(::mkdir((folder + std::string(room, 'f')).c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((folder + std::string(room - 1, 'g')).c_str(), 0700), 0);

    FileChooser chooser(folder);
    std::vector<std::string> names = namesOf(chooser.rows());
    // A name that is not found gives names.size(), which the ASSERT_LT checks below catch before
    // it is used as an index.
    std::size_t tooLong = std::find(names.begin(), names.end(), std::string(room, 'f')) - names.begin();
    std::size_t fits = std::find(names.begin(), names.end(), std::string(room - 1, 'g')) - names.begin();
    ASSERT_LT(tooLong, names.size());
    ASSERT_LT(fits, names.size());
    EXPECT_FALSE(chooser.activate(tooLong));
    // A refused step must leave the folder and its rows as they were; the name checks and the last
    // step below start from them.
    EXPECT_EQ(chooser.folder(), folder);
    EXPECT_EQ(chooser.rows().size(), names.size());

    // A file name needs no slash after it, so room letters still fit and room + 1 do not. A folder
    // name has to be one letter shorter.
    chooser.setName(std::string(room + 1, 'n'));
    EXPECT_EQ(chooser.result(), folder); // the name is not appended past the limit
    chooser.setName(std::string(room, 'n'));
    EXPECT_EQ(chooser.result().size(), MAX_PATH_BYTES);

    // Comes last because it moves the chooser into a folder whose path fills the limit and leaves
    // no room for a name.
    EXPECT_TRUE(chooser.activate(fits));
    EXPECT_EQ(chooser.folder().size(), MAX_PATH_BYTES);
}

// tm counts years from 1900 and months from 0, so month 2 is written as 03. A second of 60 is
// written as it stands and not carried over, which would turn the last moment of 1999 into the
// year 2000.
TEST(SuggestedFileNames, ThreeNumberedAndOneFromTheLocalTime) {
    std::tm moment{};
    moment.tm_year = 2024 - 1900;
    moment.tm_mon = 2;
    moment.tm_mday = 7;
    moment.tm_hour = 14;
    moment.tm_min = 5;
    moment.tm_sec = 9;
    EXPECT_EQ(suggestedFileNames(moment),
              (std::array<std::string, 4>{"01.bin", "02.bin", "03.bin", "2024.03.07 14-05-09.bin"}));
    moment.tm_year = 1999 - 1900;
    moment.tm_mon = 11;
    moment.tm_mday = 31;
    moment.tm_hour = 23;
    moment.tm_min = 59;
    moment.tm_sec = 60; // a leap second
    EXPECT_EQ(suggestedFileNames(moment)[3], "1999.12.31 23-59-60.bin");
}

TEST(SuggestedFileNames, TheLastFollowsTheClockNow) {
    auto stampOf = [](std::time_t when) {
        std::tm local{};
        ::localtime_r(&when, &local);
        return suggestedFileNames(local)[3];
    };
    // The second may change between these calls, so the name may match the clock as read either
    // before or after it.
    std::time_t before = std::time(nullptr);
    std::string name = suggestedFileNames()[3];
    std::time_t after = std::time(nullptr);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{4}\.\d\d\.\d\d \d\d-\d\d-\d\d\.bin)"))) << name;
    EXPECT_TRUE(name == stampOf(before) || name == stampOf(after)) << name;
}

} // namespace
} // namespace tav
