// The menus from the keyboard: Alt and a menu's letter opens it, F10 opens
// the first, the standard keys run their items (Ctrl+A, F1, the font
// steps), and Ctrl+wheel steps the font too.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"
#include "window/qt/list_dialog.h"
#include "window/qt/main_menus.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

namespace tav::test {
namespace {

using MenuKeysTest = WindowTest;

// The popup menu that shows now, or null.
QMenu* shownMenu() {
    // The cast gives null both when nothing pops up and when the popup is no menu, so callers can
    // wait on this result alone.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Escape as the user presses it: the menu closes, then the bar gives the
// keys back.
void closeMenus() {
    // One Escape may close only the innermost of several open menus, so the popup is looked up
    // afresh after each key until none is left.
    while (QMenu* menu = shownMenu()) {
        QTest::keyClick(menu, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
    // Closing the last popup can leave the keyboard focus on the menu bar, which takes a second
    // Escape. With no focus widget at all the cast also gives null and no key is sent.
    if (QWidget* focused = QApplication::focusWidget(); qobject_cast<QMenuBar*>(focused) != nullptr) {
        QTest::keyClick(focused, Qt::Key_Escape);
    }
}

// Each round starts from a focused upper pane, sends the key there, compares the title of the menu
// that pops up and closes it again, so no menu is left over to swallow the next round's key.
TEST_F(MenuKeysTest, AltAndALetterOrF10OpenAMenu) {
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* title;
    };
    // The titles keep their ampersands because QMenu::title() returns the text with the mnemonic
    // mark in it. F10 expects the same menu as Alt+F, the first in the bar.
    const Case cases[] = {
        {"Alt+F", Qt::Key_F, Qt::AltModifier, "&File"}, {"Alt+E", Qt::Key_E, Qt::AltModifier, "&Edit"},
        {"Alt+V", Qt::Key_V, Qt::AltModifier, "&View"}, {"Alt+T", Qt::Key_T, Qt::AltModifier, "&Tools"},
        {"Alt+H", Qt::Key_H, Qt::AltModifier, "&Help"}, {"F10", Qt::Key_F10, Qt::NoModifier, "&File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The offscreen platform gives the window no activation back after a popup.
        window->activateWindow();
        upper()->setFocus();
        ASSERT_TRUE(processEventsUntil([this] { return upper()->hasFocus(); }));
        pressKeys(upper(), c.key, c.modifiers);
        // The wait is an ASSERT because the title check after it dereferences shownMenu().
        ASSERT_TRUE(processEventsUntil([] { return shownMenu() != nullptr; }));
        EXPECT_EQ(shownMenu()->title(), QString::fromLatin1(c.title));
        closeMenus();
    }
}

// The action of command in the menu bar's menus and submenus, or null.
QAction* menuAction(const QMenuBar& bar, Command command) {
    // The search keeps its own stack instead of recursing: the bar's menus go in first, and each
    // submenu found is pushed for a later turn. An item that opens a submenu is never compared
    // with the command itself.
    std::vector<QMenu*> menus;
    for (QAction* top : bar.actions()) {
        if (top->menu() != nullptr) {
            menus.push_back(top->menu());
        }
    }
    while (!menus.empty()) {
        QMenu* menu = menus.back();
        menus.pop_back();
        for (QAction* action : menu->actions()) {
            if (action->menu() != nullptr) {
                menus.push_back(action->menu());
            } else if (commandOf(*action) == command) {
                return action;
            }
        }
    }
    // Null tells the caller that no menu offers the command; the test asserts on it before it
    // reads the shortcut.
    return nullptr;
}

// The items that once had no key have one (the menu shows an item's key
// beside it), and the key runs the item with the menus closed.
TEST_F(MenuKeysTest, EveryItemThatNeededAKeyHasOne) {
    struct Case {
        Command command;
        const char* keys;
    };
    const Case cases[] = {
        {Command::UndoAll, "Ctrl+Alt+Z"},
        {Command::ShowDifferences, "Ctrl+M"},
        {Command::OpenProcess, "Ctrl+Shift+O"},
        {Command::OpenAtAddress, "Ctrl+Alt+O"},
        {Command::ExportPatches, "Ctrl+E"},
        {Command::ImportPatches, "Ctrl+I"},
        {Command::LargerFont, "Ctrl++"},
        {Command::SmallerFont, "Ctrl+-"},
        {Command::NormalFont, "Ctrl+0"},
        {Command::SelectAll, "Ctrl+A"},
        {Command::ShowKeys, "F1"},
        {Command::GoToAddress, "Ctrl+G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        QAction* action = menuAction(*window->menuBar(), c.command);
        ASSERT_NE(action, nullptr);
        // PortableText reads names such as Ctrl and Shift the same way whatever the desktop's
        // language. In "Ctrl++" the last plus is the key itself.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.keys), QKeySequence::PortableText));
    }
    // One shortcut stands in for the rest here: Ctrl+M must change the setting, whatever its value
    // was before, so the test does not depend on the default.
    const int shown = state().settings.showDiffs;
    pressKeys(upper(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_NE(state().settings.showDiffs, shown);
}

// The context menu's items have their letters too: A picks Select All.
TEST_F(MenuKeysTest, ALetterPicksAnItemOfTheContextMenu) {
    state().upperPane.view().setSelection(0x10, 1);
    // The flag makes the picker press A once only, although its timer goes on ticking. It also
    // tells the wait below that a menu did show, since "no menu now" is true before it opens as
    // well.
    bool pressed = false;
    QTimer picker;
    QObject::connect(&picker, &QTimer::timeout, [&pressed] {
        if (QMenu* menu = shownMenu(); menu != nullptr && !pressed) {
            pressed = true;
            QTest::keyClick(menu, Qt::Key_A);
        }
    });
    // The timer has to run before the request is sent: the menu runs its own event loop, and only
    // something already ticking can press a key inside it.
    picker.start(10);
    const QPoint point = upper()->pointOf(0x10, true);
    QContextMenuEvent request(QContextMenuEvent::Keyboard, point, upper()->mapToGlobal(point));
    QCoreApplication::sendEvent(upper(), &request);
    ASSERT_TRUE(processEventsUntil([&pressed] { return pressed && shownMenu() == nullptr; }));
    picker.stop();
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0, UPPER_SIZE));
}

TEST_F(MenuKeysTest, CtrlASelectsEverything) {
    // Starting from a single selected byte makes the change visible. The expected selection is
    // given as a start and a length, so it covers the whole upper buffer.
    state().upperPane.view().setSelection(0x10, 1);
    pressKeys(upper(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0, UPPER_SIZE));
}

TEST_F(MenuKeysTest, F1ListsTheKeys) {
    QStringList rows;
    // The dialog is modal, so the key press does not return until it is closed. The zero timer
    // fires inside the dialog's loop, copies the rows and closes it, and rows is filled when the
    // checks run.
    QTimer::singleShot(0, window.get(), [&rows] {
        auto* dialog = qobject_cast<ListDialog*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only this lambda; rows then stays empty and the checks below fail
        // too.
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->list()->count(); ++i) {
            rows << dialog->list()->item(i)->text();
        }
        dialog->reject();
    });
    pressKeys(upper(), Qt::Key_F1);
    const QString dash = QStringLiteral("  \u2014  ");
    // The keys come first, then the dash and the item's text; a command with two keys joins them
    // with "or". Only the presence of these rows is checked, not their order or what else is
    // listed.
    for (const QString& row : {QStringLiteral("Ctrl+G") + dash + QStringLiteral("Go To..."),
                               QStringLiteral("Ctrl+Shift+Z or Ctrl+Y") + dash + QStringLiteral("Redo"),
                               QStringLiteral("F3") + dash + QStringLiteral("Find Next"),
                               QStringLiteral("Tab") + dash +
                                   QStringLiteral("typing switches between the hex and the character column"),
                               QStringLiteral("Delete") + dash + QStringLiteral("deletes the selected bytes"),
                               QStringLiteral("Ins") + dash + QStringLiteral("Insert Mode")}) {
        EXPECT_TRUE(rows.contains(row)) << row.toStdString();
    }
}

// zoomIn counts steps from the normal size: plus gives 1, minus 0, equals 1 again, and Ctrl+0
// returns to 0. The equals key counts as plus because many layouts have plus on it with Shift.
TEST_F(MenuKeysTest, CtrlPlusMinusZeroAndCtrlWheelStepTheFont) {
    const int normalHeight = upper()->rowHeight();
    pressKeys(upper(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(state().settings.zoomIn, 1);
    paintPanes();
    EXPECT_GT(upper()->rowHeight(), normalHeight);
    pressKeys(upper(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(state().settings.zoomIn, 0);
    pressKeys(upper(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(state().settings.zoomIn, 1);
    pressKeys(upper(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(state().settings.zoomIn, 0);

    const QPointF at(20, 20);
    // An angle delta of 120 is one notch of a common wheel, positive when turned away from the
    // user. Away enlarges the font by one step, and the opposite notch below takes it back to 0.
    QWheelEvent away(at, upper()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(upper(), &away);
    EXPECT_EQ(state().settings.zoomIn, 1);
    EXPECT_EQ(state().upperPane.view().topAddress, 0U) << "Ctrl+wheel does not scroll";
    QWheelEvent toward(at, upper()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(upper(), &toward);
    EXPECT_EQ(state().settings.zoomIn, 0);
}

} // namespace
} // namespace tav::test
