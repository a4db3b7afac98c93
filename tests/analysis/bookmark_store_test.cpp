// Named bookmarks kept in a real folder: back by path, back by identity for
// a renamed file, forgotten when emptied, and a damaged store read for what
// it holds.

#include "analysis/bookmark_store.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

namespace tav::test {
namespace {

class BookmarkStoreTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    // Members are initialized in the order they are declared, so the folder must stay above the
    // store, whose path it gives.
    BookmarkStore store{folder.pathOf("state/bookmarks")};
    // Address, length, name and colour. The second name holds equals signs and outer blanks, which
    // a reader of "key = value" lines could split or trim wrongly.
    const std::vector<NamedBookmark> marks{{0x1000, 16, "Boot header", 0xFF8000},
                                           {0x7FFFFFFFFFFF, 1, "  name = with  = signs ", 0x2E86DE}};

    // The file must exist already, since its identity is read from disk.
    FileIdentity identityOf(const std::string& path) { return fileIdentityAt(path).value(); }
};

TEST_F(BookmarkStoreTest, BookmarksComeBackForTheSamePath) {
    const std::string path = folder.writeFile("firmware.bin", countingBytes(64));
    ASSERT_TRUE(store.save(path, identityOf(path), marks));
    auto expected = marks;
    expected[1].name = "name = with  = signs"; // the blanks around a name are dropped
    EXPECT_EQ(store.load(path, identityOf(path)), expected);

    struct stat info {};
    ASSERT_EQ(::stat(folder.pathOf("state/bookmarks").c_str(), &info), 0);
    // The mask leaves the permission bits: read, write and search for the owner, nothing for group
    // or others. The test does not create this folder itself, so the save has to.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder is private";
    EXPECT_EQ(folder.list("state/bookmarks").size(), 1u);
}

TEST_F(BookmarkStoreTest, ARenamedFileIsFoundByItsIdentityAndAnotherFileIsNot) {
    const std::string path = folder.writeFile("old-name.bin", countingBytes(64));
    ASSERT_TRUE(store.save(path, identityOf(path), marks));
    const std::string renamed = folder.pathOf("new-name.bin");
    ASSERT_EQ(std::rename(path.c_str(), renamed.c_str()), 0);
    // Nothing was saved under the new path, so the two bookmarks can be found by identity alone.
    EXPECT_EQ(store.load(renamed, identityOf(renamed)).size(), 2u);

    // The same 64 bytes as the first file, so equal contents must not count as the same file.
    const std::string other = folder.writeFile("other.bin", countingBytes(64));
    EXPECT_TRUE(store.load(other, identityOf(other)).empty());
}

TEST_F(BookmarkStoreTest, AnEmptyListForgetsTheFile) {
    const std::string path = folder.writeFile("a.bin", countingBytes(8));
    ASSERT_TRUE(store.save(path, identityOf(path), marks));
    ASSERT_TRUE(store.save(path, identityOf(path), {}));
    // Saving an empty list removes the stored file instead of leaving an empty one behind.
    EXPECT_TRUE(folder.list("state/bookmarks").empty());
    EXPECT_TRUE(store.load(path, identityOf(path)).empty());
}

TEST_F(BookmarkStoreTest, ADamagedStoreGivesTheLinesItCanRead) {
    const std::string path = folder.writeFile("a.bin", countingBytes(8));
    ASSERT_TRUE(store.save(path, identityOf(path), marks));
    // The stored file's name is taken from the listing, so the test does not depend on how it is
    // formed.
    const std::string file = folder.pathOf("state/bookmarks/" + folder.list("state/bookmarks").front());
    {
        std::ofstream damage(file, std::ios::app);
        damage << "bookmark = zz 1 #FF0000 bad address\n"
               << "bookmark = 0x10 1 red bad colour\n"
               << "no equals sign\n"
               << "bookmark = 0x20 4 #00FF00\n";
    }
    const auto loaded = store.load(path, identityOf(path));
    // The two saved bookmarks and one of the four added lines. The last line ends after its
    // colour, which is allowed and gives an empty name.
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[2], (NamedBookmark{0x20, 4, "", 0x00FF00}));
}

TEST(BookmarkColours, TextAndBack) {
    EXPECT_EQ(colourText(0x2E86DE), "#2E86DE");
    std::uint32_t colour = 0;
    // Reading takes small letters and a missing hash sign, while writing gives capitals with the
    // hash.
    EXPECT_TRUE(parseColour("#00ff80", colour));
    EXPECT_EQ(colour, 0x00FF80u);
    EXPECT_TRUE(parseColour("ABCDEF", colour));
    EXPECT_EQ(colour, 0xABCDEFu);
    // Nothing at all, one digit too few, one too many, a word, and a letter that is no hex digit.
    for (const char* bad : {"", "#12345", "#1234567", "red", "#GG0000"}) {
        EXPECT_FALSE(parseColour(bad, colour)) << bad;
    }
}

} // namespace
} // namespace tav::test
