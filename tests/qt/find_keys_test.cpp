// Find and Go to from the keyboard: Ctrl+F brings the input box forward
// with its text selected, Enter there finds, F3 and Shift+F3 find the next
// and the previous match, and Go to leaves the one byte at the address
// selected for typing.
#include "tests/qt/window_fixture.h"

#include "commands/command_box.h"
#include "commands/commands.h"

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tav::test {
namespace {

using FindKeysTest = WindowTest;

TEST_F(FindKeysTest, CtrlFSelectsTheInputTextAndEnterSearches) {
    window->setInputEditText(u"0x40");
    state().upperPane.view().setSelection(0x10, 1);
    pressKeys(upper(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* edit = window->inputBox()->lineEdit();
    ASSERT_TRUE(processEventsUntil([edit] { return edit->hasFocus(); }));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("0x40"));
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x10U) << "no search yet";

    // Typing replaces the selected text; Enter finds it.
    for (const QChar character : QStringLiteral("0x45 0x46")) {
        QTest::keyClick(edit, character.toLatin1());
    }
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x45, 2));
    EXPECT_EQ(window->inputBox()->itemText(HISTORY_START_INDEX), QStringLiteral("0x45 0x46"));
    // Enter again finds the next match (there is one every 256 bytes).
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x145, 2));
}

// The window system hands a key to the focus widget, which after Ctrl+F is
// the box itself (its edit field passes the focus on to it), not the field.
TEST_F(FindKeysTest, EnterFindsWhenTheKeyGoesWhereTheFocusIs) {
    window->setInputEditText(u"0x45 0x46");
    state().upperPane.view().setSelection(0x10, 1);
    const int items = window->inputBox()->count();
    pressKeys(upper(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([] { return QApplication::focusWidget() != nullptr; }));
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x45, 2));
    QTest::keyClick(focused, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x145, 2));
    EXPECT_EQ(window->inputBox()->count(), items + 1) << "one history entry, no item added";
}

// Text that starts with "DIFF" is found as text, typed with or without
// quotes; Ctrl+D finds the next difference whatever the box holds.
TEST_F(FindKeysTest, DiffTextIsFoundAndCtrlDFindsTheNextDifference) {
    for (const auto& [word, address] : {std::pair{std::string("DIFFUSE"), Address{0x200}},
                                        std::pair{std::string("DIFFERENCE"), Address{0x300}}}) {
        ASSERT_TRUE(
            state().upperPane.addPatch(address, word.size(), reinterpret_cast<const Byte*>(word.data())));
    }
    struct Case {
        QString typed;
        Selection found;
    };
    const Case cases[] = {
        {QStringLiteral("DIFFUSE"), Selection::of(0x200, 7)},
        {QStringLiteral("\"DIFFUSE\""), Selection::of(0x200, 7)},
        {QStringLiteral("\"DIFFERENCE\""), Selection::of(0x300, 10)},
    };
    QLineEdit* edit = window->inputBox()->lineEdit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        state().upperPane.view().setSelection(0x10, 1);
        pressKeys(upper(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([edit] { return edit->hasFocus(); }));
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(state().upperPane.view().selection, c.found);
    }
    window->paneWidget(PaneSlot::Upper)->setFocus();
    state().upperPane.view().setSelection(0x10, 1);
    pressKeys(upper(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(DIFFERING_ADDRESS, 1));
}

// Ctrl+G asks for an address in a dialog of its own: typed there and
// taken with Enter, it selects the byte there and gives the keys back to
// the pane, whatever the input box holds.
TEST_F(FindKeysTest, CtrlGAsksForAnAddressAndGoesThere) {
    window->setInputEditText(u"0x1000");
    state().upperPane.view().setSelection(0x10, 1);
    QString prompt;
    QTimer::singleShot(0, window.get(), [&prompt] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        prompt = dialog->labelText();
        auto* line = dialog->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("0x800"));
        QTest::keyClick(line, Qt::Key_Return);
    });
    pressKeys(upper(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x800, 1));
    EXPECT_TRUE(prompt.contains(QStringLiteral("+N or -N"))) << prompt.toStdString();
    EXPECT_TRUE(processEventsUntil([this] { return upper()->hasFocus(); }));
    typeKey(upper(), Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(byteAt(state().upperPane, 0x800), 0xA0) << "typing edits the byte gone to";
}

// F3 past the last match asks, in a real message box, whether to go on
// from the start; Yes goes to the first match.
TEST_F(FindKeysTest, F3PastTheLastMatchGoesOnFromTheStartOnYes) {
    window->setInputEditText(u"0x45 0x46");
    state().upperPane.view().setSelection(0xF45, 1); // the last 45 46 is at 0xF45
    QString detail;
    QTimer yes;
    QObject::connect(&yes, &QTimer::timeout, [&detail] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            detail = box->informativeText();
            box->button(QMessageBox::Yes)->click();
        }
    });
    yes.start(10);
    pressKeys(upper(), Qt::Key_F3);
    ASSERT_TRUE(processEventsUntil([&detail] { return !detail.isEmpty(); }));
    yes.stop();
    EXPECT_EQ(detail, QStringLiteral("Continue from the start?"));
    EXPECT_TRUE(
        processEventsUntil([this] { return state().upperPane.view().selection == Selection::of(0x45, 2); }));
}

// A pattern the whole buffer lacks is said to be missing, in a real message
// box, rather than an end reached: no offer to go on from the start.
TEST_F(FindKeysTest, APatternFoundNowhereIsSaidToBeMissing) {
    window->setInputEditText(u"0x41 0x41");
    state().upperPane.view().setSelection(0x800, 1);
    MessageBoxAnswerer ok(QMessageBox::Ok);
    pressKeys(upper(), Qt::Key_F3);
    ASSERT_TRUE(ok.waitForABox());
    EXPECT_EQ(ok.text(), QStringLiteral("upper.bin: no match for 0x41 0x41"));
    EXPECT_EQ(ok.detail(), QString());
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x800, 1));
}

TEST_F(FindKeysTest, ShiftF3FindsTheNearestMatchBeforeTheSelectionStart) {
    std::vector<std::string> messages;
    window->setMessageResponder([&messages](const MessageRequest& request) {
        messages.push_back(request.text);
        return MessageAnswer::Ok;
    });
    window->setInputEditText(u"0x80");
    clickMouse(upper(), upper()->pointOf(0x300, true));
    struct Step {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        Address selected;
    };
    const Step steps[] = {
        {"previous", Qt::ShiftModifier, 0x280}, {"previous again", Qt::ShiftModifier, 0x180},
        {"next", Qt::NoModifier, 0x280},        {"previous", Qt::ShiftModifier, 0x180},
        {"previous", Qt::ShiftModifier, 0x080}, {"none before the first", Qt::ShiftModifier, 0x080},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        pressKeys(upper(), Qt::Key_F3, step.modifiers);
        EXPECT_EQ(state().upperPane.view().selection, Selection::of(step.selected, 1));
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Start of file/block has been reached."});
}

TEST_F(FindKeysTest, GoToSelectsTheByteThereSoTypingEditsIt) {
    // A first digit typed elsewhere does not carry over to the new place.
    clickMouse(upper(), upper()->pointOf(0x10, true));
    typeKey(upper(), Qt::Key_7, QStringLiteral("7"));
    window->setInputEditText(u"0x123");
    window->runCommand(Command::GoTo);
    EXPECT_EQ(state().upperPane.view().topAddress, 0x123U);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x123, 1));
    typeKey(upper(), Qt::Key_A, QStringLiteral("a"));
    typeKey(upper(), Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(byteAt(state().upperPane, 0x123), 0xAB);
}

// Go to picked from the input box's list hands the keys to the pane, so
// the next key typed edits the byte there rather than the box's text.
TEST_F(FindKeysTest, GoToPickedInTheBoxLeavesTheKeysWithThePane) {
    pressKeys(upper(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([] { return QApplication::focusWidget() != nullptr; }));
    for (const QChar character : QStringLiteral("0x123")) {
        QTest::keyClick(QApplication::focusWidget(), character.toLatin1());
    }
    emit window->inputBox()->activated(itemIndex(CommandItem::GoTo));
    ASSERT_TRUE(processEventsUntil([this] { return QApplication::focusWidget() == upper(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::NoModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::NoModifier);
    EXPECT_EQ(byteAt(state().upperPane, 0x123), 0xAB);
    EXPECT_EQ(window->inputBox()->lineEdit()->text(), QStringLiteral("0x123"));
}

// A paste past the field's 255 characters is cut: the box says so while it
// is full and stops saying it once a character is taken away.
TEST_F(FindKeysTest, TheInputBoxSaysWhenItIsFull) {
    QLineEdit* edit = window->inputBox()->lineEdit();
    edit->clear();
    EXPECT_TRUE(window->inputBox()->toolTip().isEmpty());
    edit->insert(QString(300, QLatin1Char('A')));
    EXPECT_EQ(edit->text().size(), 255);
    EXPECT_TRUE(window->inputBox()->toolTip().contains(QStringLiteral("The input box is full")));
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_TRUE(window->inputBox()->toolTip().isEmpty());
}

} // namespace
} // namespace tav::test
