// Undo and Redo from the keyboard: Ctrl+Z takes the newest patch back,
// Ctrl+Shift+Z and Ctrl+Y put it back, a new edit ends what can be redone.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"

namespace tav::test {
namespace {

using RedoKeysTest = WindowTest;

TEST_F(RedoKeysTest, RedoKeysPutBackWhatUndoTook) {
    clickMouse(upper(), upper()->pointOf(0x10, false));
    typeKey(upper(), Qt::Key_A, QStringLiteral("A"));
    typeKey(upper(), Qt::Key_B, QStringLiteral("B"));
    const BufferPane& pane = state().upperPane;
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(byteAt(pane, 0x10), 0x10);
    EXPECT_EQ(byteAt(pane, 0x11), 0x11);
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(byteAt(pane, 0x10), 'A');
    EXPECT_EQ(byteAt(pane, 0x11), 0x11);
    pressKeys(upper(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(byteAt(pane, 0x11), 'B');
    EXPECT_EQ(pane.patches().count(), 2U);
}

TEST_F(RedoKeysTest, ANewEditClearsTheRedoList) {
    clickMouse(upper(), upper()->pointOf(0x10, false));
    typeKey(upper(), Qt::Key_A, QStringLiteral("A"));
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    typeKey(upper(), Qt::Key_C, QStringLiteral("C"));
    pressKeys(upper(), Qt::Key_Y, Qt::ControlModifier);
    // The undo left the selection after the A: the C went to 0x11.
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 0x10);
    EXPECT_EQ(byteAt(state().upperPane, 0x11), 'C');
    EXPECT_EQ(state().upperPane.patches().count(), 1U);
}

TEST_F(RedoKeysTest, UndoAllIsRedoneAsOneStep) {
    clickMouse(upper(), upper()->pointOf(0x10, true));
    for (const char* digit : {"1", "2", "3", "4"}) {
        typeKey(upper(), Qt::Key_1, QString::fromLatin1(digit));
    }
    window->setMessageResponder([](const MessageRequest&) { return MessageAnswer::Yes; });
    window->runCommand(Command::UndoAll);
    EXPECT_FALSE(state().upperPane.hasPatches());
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 0x12);
    EXPECT_EQ(byteAt(state().upperPane, 0x11), 0x34);
    EXPECT_EQ(state().upperPane.patches().count(), 2U) << "a typed byte is one patch";
}

// Ctrl+Alt+Z asks in a real message box how many edits it takes back: two
// typed bytes, an inserted byte and two deletes are five, and No keeps them
// all.
TEST_F(RedoKeysTest, UndoAllSaysHowManyEditsItTakesBack) {
    clickMouse(upper(), upper()->pointOf(0x10, true));
    for (const char* digit : {"1", "2", "3", "4"}) {
        typeKey(upper(), Qt::Key_1, QString::fromLatin1(digit));
    }
    pressKeys(upper(), Qt::Key_Insert);
    typeKey(upper(), Qt::Key_5, QStringLiteral("5"));
    typeKey(upper(), Qt::Key_6, QStringLiteral("6"));
    typeKey(upper(), Qt::Key_Delete, QStringLiteral("\x7f"));
    typeKey(upper(), Qt::Key_Delete, QStringLiteral("\x7f"));
    ASSERT_EQ(state().upperPane.size, UPPER_SIZE - 1);
    MessageBoxAnswerer no(QMessageBox::No);
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(no.waitForABox());
    EXPECT_EQ(no.detail(), QStringLiteral("Undo All takes back 5 edits."));
    EXPECT_EQ(byteAt(state().upperPane, 0x12), 0x56);
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 0x12);
}

} // namespace
} // namespace tav::test
