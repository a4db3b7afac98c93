// The main window around the panes: layout, titles, menus, the context
// menu, the input box, the up-down buttons, hiding and showing.
#include "tests/qt/window_fixture.h"

#include "shell/command_box.h"
#include "shell/command_ids.h"
#include "shell/qt/main_menus.h"
#include "shell/qt/static_controls.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <memory>

namespace tav::test {
namespace {

using MainWindowTest = WindowTest;

Rect rectOf(const QWidget* widget) {
    const QRect r = widget->geometry();
    return Rect{r.x(), r.y(), r.width(), r.height()};
}

QMenu* topMenu(MainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title) {
            return action->menu();
        }
    }
    return nullptr;
}

QAction* actionFor(QMenu& menu, int id) {
    for (QAction* action : menu.actions()) {
        if (commandIdOf(*action) == id) {
            return action;
        }
        if (action->menu() != nullptr) {
            if (QAction* inner = actionFor(*action->menu(), id)) {
                return inner;
            }
        }
    }
    return nullptr;
}

QStringList textsOf(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// What the menu shows when it opens now.
void open(QMenu& menu) {
    emit menu.aboutToShow();
}

TEST_F(MainWindowTest, StartsTitledWithBothFilesAndTheLegends) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tav"));
    EXPECT_EQ(window->title(PaneSlot::Upper)->text(), QStringLiteral("upper.bin"));
    EXPECT_EQ(window->title(PaneSlot::Lower)->text(), QStringLiteral("lower.bin"));
    EXPECT_EQ(controlText(ID_POSITION_FIELD), QStringLiteral("UP"));
    EXPECT_EQ(controlText(ID_SIZE_FIELD), QStringLiteral("1  2  4"));
    EXPECT_EQ(controlText(ID_VALUE_FIELD), QStringLiteral("HEX  DEC  OCT  BIN"));
    EXPECT_EQ(state().activePane, &state().upperPane);
    ASSERT_GE(window->inputBox()->count(), HISTORY_START_INDEX + 4);
    EXPECT_EQ(window->inputBox()->itemText(4), QStringLiteral("CMD-WRITE"));
    EXPECT_EQ(window->inputBox()->itemText(HISTORY_START_INDEX + 3), QStringLiteral("DIFFERENCE"));
}

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem) {
    for (const int viewMode : {0, 1}) {
        for (const int showInput : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "viewMode " << viewMode << ", showInput " << showInput);
            state().settings.viewMode = viewMode;
            state().settings.showInput = showInput;
            window->layoutMainWindow();
            const QWidget* client = window->centralWidget();
            const MainLayout expected = layoutMainRectangles(client->width(), client->height(),
                                                             window->thicknesses(), showInput != 0, viewMode);
            EXPECT_EQ(rectOf(upper()), expected.primaryPane);
            EXPECT_EQ(rectOf(lower()), expected.secondaryPane);
            EXPECT_EQ(rectOf(window->control(ID_POSITION_FIELD)), expected.positionField);
            EXPECT_EQ(rectOf(window->control(ID_VALUE_FIELD)), expected.valueField);
            EXPECT_EQ(rectOf(window->control(ID_STATUS_LINE)), expected.statusLine);
            EXPECT_EQ(window->inputBox()->isVisibleTo(window.get()), showInput != 0);
            if (showInput != 0) {
                EXPECT_EQ(rectOf(window->inputBox()), expected.inputBox);
            }
        }
    }
}

TEST_F(MainWindowTest, ThicknessesAreMeasuredFromTheControls) {
    const MainThicknesses thickness = window->thicknesses();
    EXPECT_GT(thickness.lineHeight, 0);
    EXPECT_GT(thickness.titleHeight, thickness.lineHeight);
    EXPECT_GT(thickness.fieldHeight, thickness.lineHeight);
    EXPECT_EQ(thickness.inputHeight, window->inputBox()->height());
    EXPECT_EQ(thickness.lineWidth, window->control(ID_PRIMARY_LINE)->width());
}

TEST_F(MainWindowTest, TitleClickSwapsThePanesAndTheTitleColours) {
    auto* upperTitle = window->title(PaneSlot::Upper);
    auto* lowerTitle = window->title(PaneSlot::Lower);
    EXPECT_EQ(upperTitle->textColor(), upperTitle->palette().color(QPalette::HighlightedText));
    EXPECT_EQ(lowerTitle->textColor(), lowerTitle->palette().color(QPalette::Highlight));

    clickMouse(lowerTitle, lowerTitle->rect().center());
    EXPECT_EQ(state().primaryPane, PaneSlot::Lower);
    EXPECT_EQ(state().activePane, &state().lowerPane);
    EXPECT_EQ(lowerTitle->textColor(), lowerTitle->palette().color(QPalette::HighlightedText));
    EXPECT_EQ(upperTitle->textColor(), upperTitle->palette().color(QPalette::Highlight));
    EXPECT_EQ(lowerTitle->text(), QStringLiteral("lower.bin"));
    // The lower pane now fills the main area under the titles.
    const MainThicknesses thickness = window->thicknesses();
    EXPECT_EQ(lower()->y(), 2 * thickness.lineHeight + thickness.titleHeight);
    EXPECT_GT(upper()->y(), lower()->y());

    clickMouse(upperTitle, upperTitle->rect().center());
    EXPECT_EQ(state().primaryPane, PaneSlot::Upper);
    EXPECT_EQ(state().activePane, &state().upperPane);
}

TEST_F(MainWindowTest, StatusFieldClicksCycleTheirSettings) {
    auto* sizeField = window->control(ID_SIZE_FIELD);
    for (const int expected : {2, 4, 1}) {
        clickMouse(sizeField, sizeField->rect().center());
        EXPECT_EQ(state().settings.wordSize, expected);
    }
    auto* valueField = window->control(ID_VALUE_FIELD);
    clickMouse(valueField, valueField->rect().center());
    EXPECT_EQ(state().settings.baseNumber, 10);
    EXPECT_EQ(controlText(ID_VALUE_FIELD), QStringLiteral("0")); // the byte at 0, in decimal
}

TEST_F(MainWindowTest, MenusCheckAndGreyTheirItemsWhenTheyOpen) {
    QMenu* file = topMenu(*window, QStringLiteral("File"));
    QMenu* edit = topMenu(*window, QStringLiteral("Edit"));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(textsOf(*file), (QStringList{"About", "-", "Other", "-", "New", "Open File", "Open at Address",
                                           "Open Process", "Refresh", "Save...", "-", "Export Patches...",
                                           "Import Patches...", "-", "Exit"}));
    EXPECT_EQ(textsOf(*edit),
              (QStringList{"Undo", "Redo", "Undo All", "-", "Copy", "Paste", "Paste Special", "-", "Find...",
                           "Find Previous", "Back to Start", "-", "Input", "Zoom In", "Differences"}));

    QMenu* other = qobject_cast<QMenu*>(actionFor(*file, IDM_EXIT_ON_CLOSE)->parent());
    ASSERT_NE(other, nullptr);
    open(*other);
    EXPECT_TRUE(actionFor(*other, IDM_EXIT_ON_CLOSE)->isChecked());
    EXPECT_FALSE(actionFor(*other, IDM_ROTATE_SCREEN)->isEnabled()); // the platform cannot rotate
    EXPECT_FALSE(actionFor(*other, IDM_ROTATE_SCREEN)->isChecked());
    EXPECT_EQ(textsOf(*other), (QStringList{"Rotate Screen", "Exit on Close", "-", "Recover Edits..."}));
    open(*file);
    EXPECT_FALSE(actionFor(*file, IDM_EXPORT_PATCHES)->isEnabled()); // nothing to export yet
    EXPECT_TRUE(actionFor(*file, IDM_IMPORT_PATCHES)->isEnabled());
    emit file->aboutToHide();

    open(*edit);
    EXPECT_FALSE(actionFor(*edit, IDM_UNDO)->isEnabled());
    EXPECT_FALSE(actionFor(*edit, IDM_UNDO_ALL)->isEnabled());
    EXPECT_FALSE(actionFor(*edit, IDM_REDO)->isEnabled());
    EXPECT_TRUE(actionFor(*edit, IDM_COPY)->isEnabled());
    EXPECT_FALSE(actionFor(*edit, IDM_PASTE)->isEnabled());
    EXPECT_FALSE(actionFor(*edit, IDM_ZOOM_IN)->isChecked());
    emit edit->aboutToHide();

    const Byte byte = 1;
    state().upperPane.addPatch(0, 1, &byte);
    state().upperPane.addPatch(0, 1, &byte);
    window->runCommand(IDM_UNDO);
    window->runCommand(IDM_COPY);
    window->runCommand(IDM_ZOOM_IN);
    open(*edit);
    EXPECT_TRUE(actionFor(*edit, IDM_UNDO)->isEnabled());
    EXPECT_TRUE(actionFor(*edit, IDM_REDO)->isEnabled());
    EXPECT_EQ(actionFor(*edit, IDM_REDO)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_TRUE(actionFor(*edit, IDM_PASTE)->isEnabled());
    EXPECT_TRUE(actionFor(*edit, IDM_ZOOM_IN)->isChecked());
    emit edit->aboutToHide();
    open(*file);
    EXPECT_TRUE(actionFor(*file, IDM_EXPORT_PATCHES)->isEnabled());
    emit file->aboutToHide();
}

TEST_F(MainWindowTest, ShortcutsStayUsableAfterAMenuGreyedTheirItems) {
    QMenu* edit = topMenu(*window, QStringLiteral("Edit"));
    open(*edit);
    ASSERT_FALSE(actionFor(*edit, IDM_UNDO)->isEnabled());
    emit edit->aboutToHide();
    EXPECT_TRUE(actionFor(*edit, IDM_UNDO)->isEnabled());
    EXPECT_EQ(actionFor(*edit, IDM_UNDO)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

TEST_F(MainWindowTest, ContextMenuListsTheNewestBookmarkFirst) {
    struct Mark {
        Address address;
        Size length;
    };
    for (const Mark mark : {Mark{0x00001000, 1}, Mark{0x00012345, 16}, Mark{0x7FFF0000, 2}}) {
        state().upperPane.setSelection(mark.address, mark.length);
        window->runCommand(IDM_BOOKMARK_INSERT);
    }
    const std::unique_ptr<QMenu> menu(window->createContextMenu());
    EXPECT_EQ(textsOf(*menu), (QStringList{"Undo", "-", "Copy", "Paste", "Select All", "-", "Bookmark ", "-",
                                           "Offsets", "Bytes", "Characters"}));
    QMenu* bookmarks = menu->actions().at(6)->menu();
    ASSERT_NE(bookmarks, nullptr);
    QStringList expected{"Insert", "-", "7FFF:0000 [2]", "0001:2345 [16]", "0000:1000 [1]"};
    for (int i = 0; i < 5; ++i) {
        expected << QStringLiteral("0000:0000 [0]");
    }
    expected << QStringLiteral("-") << QStringLiteral("Reset All");
    EXPECT_EQ(textsOf(*bookmarks), expected);

    open(*menu);
    EXPECT_TRUE(actionFor(*menu, IDM_SHOW_OFFSET)->isChecked());
    EXPECT_FALSE(actionFor(*menu, IDM_UNDO)->isEnabled());
    actionFor(*bookmarks, IDM_BOOKMARK_FIRST + 6)->trigger(); // the second newest
    EXPECT_EQ(state().upperPane.topAddress, 0x00012345U);
}

TEST_F(MainWindowTest, PickingACommandItemRunsItOnTheTypedText) {
    state().upperPane.setSelection(0x10, 4);
    window->runCommand(IDM_SHOW_INPUT);
    QComboBox* box = window->inputBox();
    ASSERT_TRUE(box->isVisibleTo(window.get()));
    box->lineEdit()->setFocus();
    for (const QChar character : QStringLiteral("0x90 0x90")) {
        typeKey(box->lineEdit(), 0, QString(character));
    }
    // A pick from the list: the box shows the item first, then reports it.
    box->setCurrentIndex(4);
    emit box->activated(4);
    Byte bytes[3] = {};
    ASSERT_EQ(state().upperPane.read(0x10, 3, bytes), 3U);
    EXPECT_EQ(bytes[0], 0x90);
    EXPECT_EQ(bytes[1], 0x90);
    EXPECT_EQ(bytes[2], 0x12);
    EXPECT_EQ(box->lineEdit()->text(), QStringLiteral("0x90 0x90"));
    EXPECT_EQ(box->itemText(HISTORY_START_INDEX), QStringLiteral("0x90 0x90"));
}

TEST_F(MainWindowTest, TypingACommandTextIsNoPick) {
    QComboBox* box = window->inputBox();
    for (const QChar character : QStringLiteral("cmd-clear")) {
        typeKey(box->lineEdit(), 0, QString(character));
    }
    const int items = box->count();
    // What the box reports when the typed text ends up equal to an item.
    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(box->count(), items);
}

TEST_F(MainWindowTest, UpDownButtonsFindNextAndPreviousAndBackToStartIsAMenuItem) {
    std::vector<std::string> messages;
    window->setMessageResponder([&messages](const MessageRequest& request) {
        messages.push_back(request.text);
        return MessageAnswer::Ok;
    });
    state().upperPane.setSelection(0x100, 1);
    EXPECT_FALSE(window->upButton()->isEnabled()) << "no search has run yet";

    window->setInputEditText(u"DIFFERENCE");
    struct Step {
        const char* name;
        QToolButton* button;
        Address selected;
    };
    const Step steps[] = {
        {"down: the next difference after 0x100, where the lower file ends", window->downButton(),
         LOWER_SIZE},
        {"up: the one before it", window->upButton(), DIFFERING_ADDRESS},
        {"up again: none before, the selection stays", window->upButton(), DIFFERING_ADDRESS},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.button->isEnabled());
        step.button->click();
        EXPECT_EQ(state().upperPane.selection, Selection::of(step.selected, 1));
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Start of file/block has been reached."});

    QMenu* edit = topMenu(*window, QStringLiteral("Edit"));
    ASSERT_NE(edit, nullptr);
    state().upperPane.setTop(0x100);
    actionFor(*edit, IDM_BACK_TO_START)->trigger();
    EXPECT_EQ(state().upperPane.selection, Selection::of(0, 1));
    EXPECT_EQ(state().upperPane.topAddress, 0U);
}

TEST_F(MainWindowTest, CloseHidesUnlessExitOnCloseAndTheShowRequestBringsItBack) {
    state().settings.exitOnClose = 0;
    window->close();
    if (window->trayIcon() == nullptr) {
        EXPECT_TRUE(window->isMinimized()) << "without a tray icon a hidden window could not be found again";
    } else {
        EXPECT_FALSE(window->isVisible());
    }
    EXPECT_FALSE(window->mainLoopEnded());
    EXPECT_EQ(window->userNotifyRequest(SHOW_REQUEST), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->userNotifyRequest(SHOW_REQUEST + 1), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, CloseWithExitOnCloseAsksAboutChangesThenEnds) {
    ASSERT_EQ(state().settings.exitOnClose, 1);
    const Byte byte = 0x55;
    state().upperPane.addPatch(0, 1, &byte);
    std::vector<std::string> asked;
    MessageAnswer answer = MessageAnswer::Cancel;
    window->setMessageResponder([&](const MessageRequest& request) {
        asked.push_back(request.text);
        return answer;
    });
    window->close();
    EXPECT_FALSE(window->mainLoopEnded());
    EXPECT_TRUE(state().upperPane.hasPatches());
    answer = MessageAnswer::No;
    window->close();
    EXPECT_TRUE(window->mainLoopEnded());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(asked,
              (std::vector<std::string>{"Do you want to save changes?", "Do you want to save changes?"}));
}

} // namespace
} // namespace tav::test
