// Control keys in a pane never write a byte: Escape gives up a half-typed
// byte, Return and (in overwrite mode) BackSpace do nothing, in either
// column, with the texts the keyboard sends along with them. Delete deletes
// bytes: see insert_keys_test.cpp.
#include "tests/qt/window_fixture.h"

namespace tav::test {
namespace {

using ControlKeysTest = WindowTest;

// The text is kept beside the key code because these keys send a control character: a pane that
// typed whatever text arrives would write 0x1B for Escape.
struct ControlKey {
    const char* name;
    Qt::Key key;
    QString text;
};

// Return and the keypad's Enter are different Qt keys with the same text, so each has its own
// entry.
const ControlKey controlKeys[] = {
    {"Escape", Qt::Key_Escape, QStringLiteral("\x1b")},
    {"Return", Qt::Key_Return, QStringLiteral("\r")},
    {"Enter", Qt::Key_Enter, QStringLiteral("\r")},
    {"BackSpace", Qt::Key_Backspace, QStringLiteral("\b")},
};

TEST_F(ControlKeysTest, ControlKeysWriteNothingInTheCharacterColumn) {
    clickMouse(upper(), upper()->pointOf(0x10, true));
    typeKey(upper(), Qt::Key_Tab, QStringLiteral("\t"));
    ASSERT_EQ(state().upperPane.view().editState, EditState::Character);
    for (const ControlKey& key : controlKeys) {
        SCOPED_TRACE(key.name);
        typeKey(upper(), key.key, key.text);
        EXPECT_FALSE(state().upperPane.hasPatches());
        // The caret must stay put too; the letter typed after the loop relies on it to land at
        // 0x10.
        EXPECT_EQ(state().upperPane.view().selection.start(), 0x10U);
    }
    // A printable key still types.
    typeKey(upper(), Qt::Key_A, QStringLiteral("A"));
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 'A');
}

TEST_F(ControlKeysTest, ControlKeysWriteNothingInTheHexColumn) {
    clickMouse(upper(), upper()->pointOf(0x10, true));
    // Escape comes first, with no digit pending, so it is also tried with nothing to give up.
    for (const ControlKey& key : controlKeys) {
        SCOPED_TRACE(key.name);
        typeKey(upper(), key.key, key.text);
        EXPECT_FALSE(state().upperPane.hasPatches());
    }
}

TEST_F(ControlKeysTest, EscapeGivesUpAHalfTypedByte) {
    clickMouse(upper(), upper()->pointOf(0x10, true));
    typeKey(upper(), Qt::Key_7, QStringLiteral("7"));
    // The first digit replaces only the high half at once: 0x10 becomes 0x70.
    ASSERT_EQ(byteAt(state().upperPane, 0x10), 0x70);
    typeKey(upper(), Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 0x10);
    EXPECT_FALSE(state().upperPane.hasPatches());
    // Were the low digit still awaited after Escape, this "a" would give 0x1A.
    typeKey(upper(), Qt::Key_A, QStringLiteral("a"));
    typeKey(upper(), Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 0xAB) << "the next digit starts the byte afresh";
}

TEST_F(ControlKeysTest, OneUndoTakesBackBothDigitsOfAByte) {
    clickMouse(upper(), upper()->pointOf(0x10, true));
    for (const char* digit : {"1", "2", "3", "4"}) {
        // The key code stays Key_1 throughout; the digit comes from the text. The four digits make
        // 0x12 at 0x10 and 0x34 at 0x11.
        typeKey(upper(), Qt::Key_1, QString::fromLatin1(digit));
    }
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    // Undoing only the "4" would leave 0x31 here.
    EXPECT_EQ(byteAt(state().upperPane, 0x11), 0x11);
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 0x12);
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 0x10);
    // The second undo must leave no patch behind, not merely the old value.
    EXPECT_FALSE(state().upperPane.hasPatches());
}

} // namespace
} // namespace tav::test
