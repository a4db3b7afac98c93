// Typing in insert mode and the Delete and BackSpace keys, on a real file's
// buffer and on a real child process's.

#include "pane/pane_input.h"

#include "source/process_source.h"
#include "tests/pane/pane_test_buffers.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tav {
namespace {

using test::bytesOf;
using test::openBytes;

// Records what the pane input functions report, so a test can tell an explained refusal from a
// quiet false. The activate and focus calls do nothing because these tests judge the buffer and
// the caret.
class RefusalHost : public PaneInputHost {
public:
    void activate(BufferPane&) override {}
    void takeFocus(BufferPane&) override {}
    void refreshStatus() override { ++refreshes; }
    void refuse(const std::string& text, const std::string& why) override {
        // Text and reason are joined by a space into one string, so a search finds words from
        // either.
        refusals.push_back(text + " " + why);
    }

    int refreshes = 0;
    std::vector<std::string> refusals;
};

// Reads the buffer's present bytes from its base address. The vector is cut to the count that read
// returns, so a short read fails a comparison by its length instead of passing off zero bytes as
// data.
std::vector<Byte> allOf(const EditBuffer& buffer) {
    std::vector<Byte> bytes(buffer.size);
    bytes.resize(buffer.read(buffer.baseAddress, buffer.size, bytes.data()));
    return bytes;
}

// Each test starts on bytes 0 to 7 with the caret on byte 2, in the hex column's high digit and in
// insert mode. A test that needs another state sets it itself.
class PaneInsertTest : public ::testing::Test {
protected:
    void SetUp() override {
        openBytes(pane, folder, "data", test::countingBytes(8));
        pane.view().setSelection(2, 1);
        pane.view().editState = EditState::HighNibble;
        pane.view().insertMode = true;
    }

    // Members are destroyed in reverse order, so the pane goes before the folder that holds its
    // file.
    test::TemporaryFolder folder;
    BufferPane pane;
    RefusalHost host;
};

// The first digit fills the high half of a new byte, so 'a' gives 0xA0. The second sets the low
// half, 0xA5, and moves the caret on, which makes the next digit start another byte.
TEST_F(PaneInsertTest, HexDigitsInsertAByteTheSecondDigitCompletes) {
    ASSERT_EQ(typeCharacter(pane, U'a', host), TypeOutcome::Written);
    EXPECT_EQ(allOf(pane), bytesOf({0, 1, 0xA0, 2, 3, 4, 5, 6, 7})) << "the first digit inserts";
    EXPECT_EQ(pane.view().selection.start(), 2u) << "the caret waits on the new byte";
    ASSERT_EQ(typeCharacter(pane, U'5', host), TypeOutcome::Written);
    EXPECT_EQ(allOf(pane), bytesOf({0, 1, 0xA5, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(pane.view().selection.start(), 3u);
    ASSERT_EQ(typeCharacter(pane, U'f', host), TypeOutcome::Written);
    ASSERT_EQ(typeCharacter(pane, U'f', host), TypeOutcome::Written);
    EXPECT_EQ(allOf(pane), bytesOf({0, 1, 0xA5, 0xFF, 2, 3, 4, 5, 6, 7}));
    // One Undo per typed byte.
    ASSERT_TRUE(pane.undo());
    EXPECT_EQ(allOf(pane), bytesOf({0, 1, 0xA5, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(pane.undo());
    EXPECT_EQ(allOf(pane), test::countingBytes(8));
}

// Cancelling must remove the inserted byte itself, not just its digit, and leave no patch behind.
TEST_F(PaneInsertTest, EscapeAfterTheFirstDigitTakesTheInsertBack) {
    ASSERT_EQ(typeCharacter(pane, U'7', host), TypeOutcome::Written);
    ASSERT_TRUE(cancelHalfTypedByte(pane, host));
    EXPECT_EQ(allOf(pane), test::countingBytes(8));
    EXPECT_FALSE(pane.hasPatches());
}

// A character is a whole byte, so each insert moves the caret at once, from 2 to 4 here. With the
// mode off, 'C' then replaces the 2 at index 4 and the length stays 10.
TEST_F(PaneInsertTest, CharactersInsertAndOverwriteModeStillOverwrites) {
    pane.view().editState = EditState::Character;
    ASSERT_EQ(typeCharacter(pane, U'A', host), TypeOutcome::Written);
    ASSERT_EQ(typeCharacter(pane, U'B', host), TypeOutcome::Written);
    EXPECT_EQ(allOf(pane), bytesOf({0, 1, 'A', 'B', 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(pane.view().selection.start(), 4u);
    pane.view().insertMode = false;
    ASSERT_EQ(typeCharacter(pane, U'C', host), TypeOutcome::Written);
    EXPECT_EQ(allOf(pane), bytesOf({0, 1, 'A', 'B', 'C', 3, 4, 5, 6, 7}));
}

TEST_F(PaneInsertTest, DeleteAndBackSpaceRemoveBytes) {
    pane.view().setSelection(3, 2); // bytes 3 and 4
    ASSERT_TRUE(deleteAtCaret(pane, host));
    EXPECT_EQ(allOf(pane), bytesOf({0, 1, 2, 5, 6, 7}));
    EXPECT_EQ(pane.view().selection, Selection::of(3, 1)) << "the byte after them takes the caret";
    ASSERT_TRUE(deleteBeforeCaret(pane, host));
    EXPECT_EQ(allOf(pane), bytesOf({0, 1, 5, 6, 7}));
    EXPECT_EQ(pane.view().selection.start(), 2u) << "the caret stays on byte 5";

    // The calls from here on return false without a refusal, as the last check shows. Five bytes
    // are left, so address 5 is the place just past the end.
    pane.view().setSelection(0, 1);
    EXPECT_FALSE(deleteBeforeCaret(pane, host)) << "nothing before the first byte";
    pane.view().setSelection(5, 1);
    EXPECT_FALSE(deleteAtCaret(pane, host)) << "after the last byte there is nothing to delete";
    pane.view().insertMode = false;
    pane.view().setSelection(3, 1);
    EXPECT_FALSE(deleteBeforeCaret(pane, host)) << "BackSpace deletes only in insert mode";
    EXPECT_EQ(allOf(pane), bytesOf({0, 1, 5, 6, 7}));
    EXPECT_TRUE(host.refusals.empty());
}

// A buffer of fixed size must explain why Delete fails, while typing still works as an overwrite.
TEST(PaneInsertProcess, AProcessRefusesDeleteAndTypesOver) {
    test::ChildProcess child([] { return std::vector<std::uint64_t>{0}; });
    ASSERT_TRUE(child.started());
    BufferPane pane;
    ASSERT_TRUE(pane.open(openProcessSource(child.pid()), "child")) << pane.lastError();
    RefusalHost host;
    pane.view().setSelection(pane.baseAddress, 1);
    EXPECT_FALSE(deleteAtCaret(pane, host));
    ASSERT_EQ(host.refusals.size(), 1u);
    // The size check above is an ASSERT because indexing an empty vector here would be undefined.
    EXPECT_NE(host.refusals[0].find("cannot grow or shrink"), std::string::npos) << host.refusals[0];
    // Even with the flag set, typing overwrites: the buffer cannot insert.
    pane.view().insertMode = true;
    EXPECT_FALSE(pane.inserts());
    pane.view().editState = EditState::HighNibble;
    // One digit is enough for a patch of one byte, and no address after it shifts.
    ASSERT_EQ(typeCharacter(pane, U'9', host), TypeOutcome::Written);
    ASSERT_EQ(pane.patches().count(), 1u);
    EXPECT_EQ(pane.patches().newest().length, 1u);
    EXPECT_FALSE(pane.layoutMoved());
}

} // namespace
} // namespace tav
