// Named bookmarks through the commands on real files: kept in the state
// folder and back when the file is opened again (also in another AppState,
// as in the next run), changed and removed, none for a new buffer, none
// kept by the batch mode.

#include "commands/named_bookmarks.h"
#include "commands/pane_operations.h"
#include "tests/commands/shell_fixture.h"

namespace tav::test {
namespace {

class NamedBookmarksTest : public ShellTest {
protected:
    NamedBookmarksTest() { state.bookmarkFolder = folder.pathOf("state/bookmarks"); }
};

TEST_F(NamedBookmarksTest, BookmarksComeBackWhenTheFileOpensAgain) {
    const std::string path = folder.writeFile("firmware.bin", countingBytes(256));
    ASSERT_TRUE(openFileInActivePane(state, ui, path));
    state.upperPane.view().setSelection(0x10, 4);
    ASSERT_TRUE(addNamedBookmark(state, ui, "Header"));
    state.upperPane.view().setSelection(0x80, 1);
    ASSERT_TRUE(addNamedBookmark(state, ui, "Checksum"));
    EXPECT_FALSE(addNamedBookmark(state, ui, "")) << "a bookmark needs a name";

    // The next run: another state over the same folder opens the file.
    AppState next;
    applySettingsDefaults(next.settings, 6);
    next.bookmarkFolder = state.bookmarkFolder;
    ASSERT_TRUE(openFileInActivePane(next, ui, path));
    const auto& loaded = next.namedBookmarks(next.upperPane);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0], (NamedBookmark{0x10, 4, "Header", BOOKMARK_COLOURS[0]}));
    EXPECT_EQ(loaded[1], (NamedBookmark{0x80, 1, "Checksum", BOOKMARK_COLOURS[1]}));

    // Jumping brings it to the top; the selection stays.
    next.upperPane.view().setSelection(3, 1);
    jumpToNamedBookmark(next, ui, 1);
    EXPECT_EQ(next.upperPane.view().selection.start(), 3u);
    EXPECT_EQ(next.upperPane.view().topAddress, 0x80u);
    EXPECT_TRUE(next.namedBookmarks(next.lowerPane).empty());
}

TEST_F(NamedBookmarksTest, ChangedAndRemovedBookmarksAreKeptSo) {
    const std::string path = folder.writeFile("a.bin", countingBytes(64));
    ASSERT_TRUE(openFileInActivePane(state, ui, path));
    ASSERT_TRUE(addNamedBookmark(state, ui, "one"));
    ASSERT_TRUE(addNamedBookmark(state, ui, "two"));
    NamedBookmark changed = state.namedBookmarks(state.upperPane)[1];
    changed.name = "second";
    changed.colour = 0x123456;
    ASSERT_TRUE(changeNamedBookmark(state, state.upperPane, 1, changed));
    ASSERT_TRUE(removeNamedBookmark(state, state.upperPane, 0));
    EXPECT_FALSE(removeNamedBookmark(state, state.upperPane, 5));

    ASSERT_TRUE(openFileInActivePane(state, ui, path));
    ASSERT_EQ(state.namedBookmarks(state.upperPane).size(), 1u);
    EXPECT_EQ(state.namedBookmarks(state.upperPane)[0].name, "second");
    EXPECT_EQ(state.namedBookmarks(state.upperPane)[0].colour, 0x123456u);

    ASSERT_TRUE(removeNamedBookmark(state, state.upperPane, 0));
    EXPECT_TRUE(folder.list("state/bookmarks").empty()) << "a file without bookmarks is forgotten";
}

TEST_F(NamedBookmarksTest, ABatchRunKeepsNothing) {
    state.bookmarkFolder.clear();
    const std::string path = folder.writeFile("a.bin", countingBytes(64));
    ASSERT_TRUE(openFileInActivePane(state, ui, path));
    ASSERT_TRUE(addNamedBookmark(state, ui, "one"));
    EXPECT_FALSE(folder.exists("state"));
    EXPECT_EQ(namedBookmarkMenuText(state.namedBookmarks(state.upperPane)[0]), "one  0000:0000 [1]");
}

} // namespace
} // namespace tav::test
