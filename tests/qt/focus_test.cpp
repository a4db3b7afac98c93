// Where the keys go: Escape and Tab in the input box give them back to the
// active pane, a message box gives them back to what had them, Tab never
// leaves a pane, Ctrl+Tab goes round the shown panes and panels only, and
// while work runs the input box takes no keys.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"
#include "window/qt/inspector_dock.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace tav::test {
namespace {

using FocusTest = WindowTest;

TEST_F(FocusTest, EscapeAndTabInTheInputBoxGiveTheKeysBackToThePane) {
    window->setInputEditText(u"\"GLIBC\"");
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Tab}) {
        SCOPED_TRACE(key == Qt::Key_Escape ? "Escape" : "Tab");
        pressKeys(upper(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit* edit = window->inputBox()->lineEdit();
        ASSERT_TRUE(processEventsUntil([edit] { return edit->hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(processEventsUntil([this] { return upper()->hasFocus(); }));
        // The next letters type into the pane, not after the pattern.
        typeKey(QApplication::focusWidget(), Qt::Key_A, QStringLiteral("a"));
        EXPECT_EQ(window->inputEditText(), u"\"GLIBC\"");
    }
    EXPECT_TRUE(state().upperPane.hasPatches());
}

// After a search typed into the box and run with Enter, Escape and Ctrl+Tab
// each take the keys out of the box: the next letters edit the found byte.
TEST_F(FocusTest, AfterAFindEscapeOrCtrlTabGiveTheKeysToThePane) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Address found;
    };
    const Case cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, 0x45},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 0x145},
    };
    QLineEdit* edit = window->inputBox()->lineEdit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pressKeys(upper(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(processEventsUntil([edit] { return edit->hasFocus(); }));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0x45 0x46"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(state().upperPane.view().selection, Selection::of(c.found, 2));
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_TRUE(processEventsUntil([this] { return upper()->hasFocus(); }));
        typeKey(QApplication::focusWidget(), Qt::Key_C, QStringLiteral("c"));
        typeKey(QApplication::focusWidget(), Qt::Key_D, QStringLiteral("d"));
        EXPECT_EQ(byteAt(state().upperPane, c.found), 0xCD);
        EXPECT_EQ(window->inputEditText(), u"0x45 0x46");
        // The next search starts from the byte after the one typed over.
        state().upperPane.view().setSelection(c.found, 1);
    }
}

TEST_F(FocusTest, AMessageBoxGivesTheKeysBackToThePane) {
    window->setInputEditText(u"0x4141");
    state().upperPane.view().setSelection(0xF00, 1);
    // The box comes once the search has ended; it is closed as a user would.
    bool shown = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = true;
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    closer.start(10);
    pressKeys(upper(), Qt::Key_F3); // 41 41 is nowhere: "upper.bin: no match for 0x4141"
    ASSERT_TRUE(processEventsUntil([&shown] { return shown; }));
    closer.stop();
    ASSERT_TRUE(processEventsUntil([this] { return upper()->hasFocus(); }));
    typeKey(QApplication::focusWidget(), Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(byteAt(state().upperPane, 0xF00), 0xB0);
}

TEST_F(FocusTest, CtrlTabGoesRoundTheShownPanesAndPanels) {
    // The lower pane is hidden (one pane shown): Ctrl+Tab stays in the upper one.
    state().settings.viewMode = 1;
    window->layoutMainWindow();
    ASSERT_EQ(lower()->height(), 0);
    upper()->setFocus();
    pressKeys(upper(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(upper()->hasFocus());

    // Both panes and the inspector: upper, lower, inspector, upper again.
    state().settings.viewMode = 0;
    window->layoutMainWindow();
    window->runCommand(Command::Inspector);
    paintPanes();
    pressKeys(upper(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(lower()->hasFocus());
    pressKeys(lower(), Qt::Key_Tab, Qt::ControlModifier);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(window->inspectorDock()->isAncestorOf(focused)) << focused->metaObject()->className();
    pressKeys(focused, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(upper()->hasFocus());
    pressKeys(upper(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window->inspectorDock()->isAncestorOf(QApplication::focusWidget()));
}

// Tab switches the pane's column even with the inspector shown beside it:
// a typed word never goes into the inspector's rows.
TEST_F(FocusTest, TabNeverLeavesThePane) {
    window->runCommand(Command::Inspector);
    paintPanes();
    upper()->setFocus();
    for (int i = 0; i < 3; ++i) {
        pressKeys(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(upper()->hasFocus());
    }
    EXPECT_EQ(state().upperPane.view().editState, EditState::Character);
    state().upperPane.view().setSelection(0x10, 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("GLIBC"));
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 'G');
    EXPECT_EQ(byteAt(state().upperPane, 0x14), 'C');
}

} // namespace
} // namespace tav::test
