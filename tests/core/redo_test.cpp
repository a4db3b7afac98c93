// Redo: what Undo and Undo All took comes back, newest undo first, until a
// new edit or a new source drops it.

#include "core/edit_buffer.h"

#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

using test::bytesOf;
using test::countingBytes;
using test::TemporaryFolder;

class RedoTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = folder.writeFile("ten", countingBytes(10));
        ASSERT_TRUE(buffer.open(openFileSource(path), path)) << buffer.lastError();
        // Two patches inside the data and one that grows it to 14 bytes.
        ASSERT_TRUE(buffer.addPatch(1, 1, bytesOf({0xA1}).data()));
        ASSERT_TRUE(buffer.addPatch(1, 2, bytesOf({0xB1, 0xB2}).data()));
        ASSERT_TRUE(buffer.addPatch(12, 2, bytesOf({0xCC, 0xCD}).data()));
    }
    [[nodiscard]] std::vector<Byte> all() const {
        std::vector<Byte> bytes(buffer.size);
        bytes.resize(buffer.read(0, buffer.size, bytes.data()));
        return bytes;
    }

    TemporaryFolder folder;
    std::string path;
    EditBuffer buffer;
};

TEST_F(RedoTest, RedoPutsBackTheNewestUndoFirst) {
    const std::vector<Byte> edited = bytesOf({0, 0xB1, 0xB2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0xCC, 0xCD});
    ASSERT_EQ(all(), edited);
    ASSERT_TRUE(buffer.undo());
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(all(), bytesOf({0, 0xA1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(buffer.redo()); // the two-byte patch
    EXPECT_EQ(all(), bytesOf({0, 0xB1, 0xB2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(buffer.redo()); // the patch past the end: the size grows again
    EXPECT_EQ(buffer.size, 14U);
    EXPECT_EQ(all(), edited);
    EXPECT_FALSE(buffer.redo());
    EXPECT_EQ(buffer.patches().count(), 3U);
    // Redone patches undo like any other.
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(buffer.size, 10U);
}

TEST_F(RedoTest, UndoAllIsRedoneAsOneStep) {
    ASSERT_TRUE(buffer.undo());
    ASSERT_TRUE(buffer.undoAll());
    EXPECT_EQ(all(), countingBytes(10));
    EXPECT_FALSE(buffer.hasPatches());
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(all(), bytesOf({0, 0xB1, 0xB2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(buffer.patches().count(), 2U);
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(buffer.size, 14U);
    EXPECT_FALSE(buffer.undoAll() && buffer.undoAll()) << "nothing left for a second Undo All";
}

// The list an Undo All set aside comes back whole: later undos still take
// its patches back one by one, each showing what lay beneath it.
TEST_F(RedoTest, AfterARedoneUndoAllUndoGoesPatchByPatch) {
    ASSERT_TRUE(buffer.undoAll());
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(buffer.size, 14U);
    EXPECT_EQ(all(), bytesOf({0, 0xB1, 0xB2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0xCC, 0xCD}));
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(all(), bytesOf({0, 0xB1, 0xB2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(all(), bytesOf({0, 0xA1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(buffer.undo());
    EXPECT_EQ(all(), countingBytes(10));
    EXPECT_FALSE(buffer.undo());
    // And forward again, newest undo first.
    ASSERT_TRUE(buffer.redo());
    ASSERT_TRUE(buffer.redo());
    EXPECT_EQ(all(), bytesOf({0, 0xB1, 0xB2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(RedoTest, ANewEditOrANewSourceDropsWhatCouldBeRedone) {
    struct Case {
        const char* name;
        bool (*change)(EditBuffer& changed, const std::string& file);
    };
    const Case cases[] = {
        {"a new patch", [](EditBuffer& changed,
                           const std::string&) { return changed.addPatch(5, 1, bytesOf({0xEE}).data()); }},
        {"a save",
         [](EditBuffer& changed, const std::string& file) { return changed.saveToFile(file + ".out"); }},
        {"a close", [](EditBuffer& changed, const std::string&) { return changed.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(buffer.open(openFileSource(path), path));
        ASSERT_TRUE(buffer.addPatch(1, 1, bytesOf({0xA1}).data()));
        ASSERT_TRUE(buffer.undo());
        ASSERT_TRUE(buffer.canRedo());
        ASSERT_TRUE(c.change(buffer, path));
        EXPECT_FALSE(buffer.canRedo());
        EXPECT_FALSE(buffer.redo());
    }
}

} // namespace
} // namespace tav
