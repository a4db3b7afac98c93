// The main window around the panes: layout, titles, menus, the context
// menu, the input box, the up-down buttons, hiding and showing.
#include "tests/qt/window_fixture.h"

#include "commands/command_box.h"
#include "commands/commands.h"
#include "commands/dispatch.h"
#include "window/qt/main_menus.h"
#include "window/qt/progress_row.h"
#include "window/qt/static_controls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>
#include <QRect>
#include <QToolButton>

#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <ostream>

// A rectangle as x, y, width and height in a failure message.
static void PrintTo(const QRect& rect, std::ostream* out) {
    *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << ", " << rect.height() << ")";
}

namespace tav::test {
namespace {

// The thicknesses the layout works with come from the window's font, by
// dialog units, and the input box's height from the style. These tests pin
// the font to one that the setup installs (fonts-liberation) so that every
// place can be written out: Liberation Sans at 16 pixels is 17 pixels high
// and 18 to 19 wide on average, dialog units of 9 × 17, which make the lines
// 4 high (h) and 5 wide (v), the titles 21 high (t) and the status fields 19
// (f). The input box is 26 high (b) in Qt's Fusion style, the one the
// offscreen platform uses; that value is the style's and may move with a Qt
// release.
class MainWindowTest : public WindowTest {
protected:
    // The font has to be in place before the base class sets up, so that the window under test is
    // laid out with it from the start. The order matters: the thicknesses come from the window's
    // font.
    void SetUp() override {
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);
        QApplication::setFont(font);
        WindowTest::SetUp();
    }

    // Undoes the set-up in reverse order. The application font is shared by the whole process, so
    // leaving it at Liberation Sans would carry over into the tests that run after this one.
    void TearDown() override {
        WindowTest::TearDown();
        QApplication::setFont(savedFont_);
    }

    // Resizes the window so that its client area is width × height, and
    // lays the controls out for the settings as they are now.
    void resizeClient(int width, int height) {
        // What lies around the client area is found by subtraction and added to the wanted size.
        // With a window of 640 × 425 around a client of 640 × 400, for example, asking for 501 ×
        // 333 resizes the window to 501 × 358.
        const QWidget* client = window->centralWidget();
        window->resize(width + window->width() - client->width(),
                       height + window->height() - client->height());
        // A resize may take effect only once events are processed, hence the wait. Its result is
        // not checked here; the callers assert the client size themselves before they compare
        // places.
        processEventsUntil([&] { return client->size() == QSize(width, height); });
        // Laid out by hand because a changed setting alone causes no resize. The first two rows of
        // windowStates are both 640 × 400 and differ only in view mode and input box.
        window->layoutMainWindow();
    }

private:
    // Initialised when the fixture object is constructed, which GoogleTest does before it calls
    // SetUp. It therefore holds the font from before the test's own is set.
    QFont savedFont_ = QApplication::font();
};

// Compares titles without their mnemonic marks, so that callers write "File" whichever letter
// carries the "&". Returns null when no title matches, which callers assert against before they
// use the menu.
QMenu* topMenu(MainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions()) {
        if (QString(action->text()).remove(QLatin1Char('&')) == title) {
            return action->menu();
        }
    }
    return nullptr;
}

// Searches depth first: an item's own command is compared before its submenu is entered, and the
// first match in menu order wins. An item inside a submenu is thus found from the top menu, as
// CopyAsC is from Edit. The result is null when neither the menu nor its submenus hold the
// command.
QAction* actionFor(QMenu& menu, Command command) {
    for (QAction* action : menu.actions()) {
        if (commandOf(*action) == command) {
            return action;
        }
        if (action->menu() != nullptr) {
            if (QAction* inner = actionFor(*action->menu(), command)) {
                return inner;
            }
        }
    }
    return nullptr;
}

// Keeps the "&" marks and writes a separator as "-", so that one list comparison covers the order,
// the grouping and the mnemonics. A submenu appears as its title alone; its items need a call of
// their own.
QStringList textsOf(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return texts;
}

// What the menu shows when it opens now.
void open(QMenu& menu) {
    // Sends the signal without popping the menu up, so the handlers that check and grey items run
    // while no popup takes the input. Only this menu gets the signal, so a submenu has to be
    // opened separately. Tests that go on using the items emit aboutToHide afterwards, as a real
    // closing would.
    emit menu.aboutToShow();
}

TEST_F(MainWindowTest, StartsTitledWithBothFilesAndTheLegends) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("upper.bin \u2014 Tav")) << "the active buffer's name";
    EXPECT_EQ(window->title(PaneSlot::Upper)->text(), QStringLiteral("upper.bin"));
    EXPECT_EQ(window->title(PaneSlot::Lower)->text(), QStringLiteral("lower.bin"));
    EXPECT_EQ(controlText(Control::PositionField), QStringLiteral("UP"));
    EXPECT_EQ(controlText(Control::SizeField), QStringLiteral("1  2  4"));
    EXPECT_EQ(controlText(Control::ValueField), QStringLiteral("HEX  DEC  OCT  BIN"));
    EXPECT_EQ(state().activePane, &state().upperPane);
    // Guards the two lookups below: the last one reads index HISTORY_START_INDEX + 3, which needs
    // at least HISTORY_START_INDEX + 4 items.
    ASSERT_GE(window->inputBox()->count(), HISTORY_START_INDEX + 4);
    EXPECT_EQ(window->inputBox()->itemText(4), QStringLiteral("CMD-WRITE"));
    EXPECT_EQ(window->inputBox()->itemText(HISTORY_START_INDEX + 3), QStringLiteral("DIFFERENCE"));
}

TEST_F(MainWindowTest, ThicknessesAreMeasuredFromTheControls) {
    // QFontInfo reports the font really in use, where QFont would just repeat the requested name.
    // Without this check a machine that lacks the font would fail on the numbers and not on their
    // cause.
    ASSERT_EQ(QFontInfo(window->centralWidget()->font()).family(), QStringLiteral("Liberation Sans"))
        << "the numbers here hold for that font (fonts-liberation)";
    const MainThicknesses thickness = window->thicknesses();
    const std::array<int, 5> stated{4, 21, 5, 19, 26}; // h, t, v, f, b
    // The parentheses around the array are needed: the preprocessor does not treat braces as
    // grouping, so the commas inside would split the macro's arguments.
    EXPECT_EQ((std::array{thickness.lineHeight, thickness.titleHeight, thickness.lineWidth,
                          thickness.fieldHeight, thickness.inputHeight}),
              stated);
    // The same five numbers again, in the same order, now read from the widgets. This ties the
    // values the layout calculates with to the sizes the controls really have.
    EXPECT_EQ(
        (std::array{window->control(Control::AccentLine)->height(), window->title(PaneSlot::Upper)->height(),
                    window->control(Control::PrimaryLine)->width(),
                    window->control(Control::PositionField)->height(), window->inputBox()->height()}),
        stated)
        << "the controls' own sizes";
}

// The three windows of the table below.
struct WindowState {
    // The size of the client area without the menu bar, as resizeClient takes it.
    QSize client;
    // With 0 the two panes share the height; with 1 the primary pane takes it and the other is
    // left with a height of 0.
    int viewMode;
    int showInput;
};

// The order of the rows matters: places[i] and progressRowPlaces[i] belong to row i here. The odd
// size in the last row is there for the rounding, which even numbers would not show.
constexpr WindowState windowStates[] = {
    {{640, 400}, 0, 1}, // A 370, D 200
    {{640, 400}, 1, 0}, // A 400, D 381: the status row at the bottom, the input box under the client
    {{501, 333}, 0, 1}, // A 303, D 166: W/2 250, W/4 125, H/2 truncated
};

// Where each control stands in each of the three windows, worked out by
// hand from the thicknesses above (h 4, t 21, v 5, f 19, b 26), the client
// size W × H, A the top of the input line (H - h - b with the input box,
// else H) and D the top of the status row (H/2 when the panes share the
// height, A - f when the primary pane takes it).
struct ControlPlaces {
    Control control;
    // One rectangle for each row of windowStates, in the same order and in the client area's
    // coordinates.
    QRect places[3];
};

// At 501 wide the halves are 250 and 251 and the status fields 125, 250 and 126, so the last one
// takes the pixels left over. The upper pane starts at h + t + h = 29 and ends 2 above D: 29 + 169
// = 198 in the first window, half way into the status line at 196 to 200. The lower pane runs from
// D + f to A, 219 to 370, while the secondary line beside it goes on to the bottom at 400.
const ControlPlaces controlPlaces[] = {
    {Control::TopLineLeft, {{0, 0, 320, 4}, {0, 0, 320, 4}, {0, 0, 250, 4}}},
    {Control::TopLineRight, {{320, 0, 320, 4}, {320, 0, 320, 4}, {250, 0, 251, 4}}},
    {Control::UpperTitle, {{0, 4, 320, 21}, {0, 4, 320, 21}, {0, 4, 250, 21}}},
    {Control::LowerTitle, {{320, 4, 320, 21}, {320, 4, 320, 21}, {250, 4, 251, 21}}},
    {Control::PrimaryLine, {{0, 25, 5, 175}, {0, 25, 5, 356}, {0, 25, 5, 141}}},
    {Control::AccentLine, {{5, 25, 635, 4}, {5, 25, 635, 4}, {5, 25, 496, 4}}},
    {Control::UpperPane, {{5, 29, 635, 169}, {5, 29, 635, 350}, {5, 29, 496, 135}}},
    {Control::StatusLine, {{5, 196, 635, 4}, {5, 377, 635, 4}, {5, 162, 496, 4}}},
    {Control::PositionField, {{0, 200, 160, 19}, {0, 381, 160, 19}, {0, 166, 125, 19}}},
    {Control::ValueField, {{160, 200, 320, 19}, {160, 381, 320, 19}, {125, 166, 250, 19}}},
    {Control::SizeField, {{480, 200, 160, 19}, {480, 381, 160, 19}, {375, 166, 126, 19}}},
    {Control::SecondaryLine, {{0, 219, 5, 181}, {0, 400, 5, 0}, {0, 185, 5, 148}}},
    {Control::LowerPane, {{5, 219, 635, 151}, {5, 400, 635, 0}, {5, 185, 496, 118}}},
    {Control::InputLine, {{5, 370, 635, 4}, {5, 400, 635, 4}, {5, 303, 496, 4}}},
    {Control::InputBox, {{5, 374, 635, 26}, {5, 404, 635, 26}, {5, 307, 496, 26}}},
};

// The progress row covers the whole status row.
const QRect progressRowPlaces[] = {{0, 200, 640, 19}, {0, 381, 640, 19}, {0, 166, 501, 19}};

TEST_F(MainWindowTest, ControlsStandWhereTheLayoutPutsThem) {
    ASSERT_EQ(QFontInfo(window->centralWidget()->font()).family(), QStringLiteral("Liberation Sans"))
        << "the numbers here hold for that font (fonts-liberation)";
    for (std::size_t index = 0; index < std::size(windowStates); ++index) {
        const WindowState& windowState = windowStates[index];
        SCOPED_TRACE(testing::Message()
                     << windowState.client.width() << " × " << windowState.client.height() << ", view mode "
                     << windowState.viewMode << ", input " << windowState.showInput);
        // Written straight into the settings, with no command run, so nothing moves until
        // resizeClient lays the window out again.
        state().settings.viewMode = windowState.viewMode;
        state().settings.showInput = windowState.showInput;
        resizeClient(windowState.client.width(), windowState.client.height());
        // Ends the test if the platform did not grant the size, since none of the places in the
        // table would hold then.
        ASSERT_EQ(window->centralWidget()->size(), windowState.client);
        for (const ControlPlaces& control : controlPlaces) {
            SCOPED_TRACE(testing::Message() << "control " << controlName(control.control).toStdString());
            // The places of hidden controls are compared too. In the second window the input line
            // and the input box are hidden but still have places, at y 400 and 404, below the
            // client's 400 pixels.
            EXPECT_EQ(window->control(control.control)->geometry(), control.places[index]);
        }
        EXPECT_EQ(window->progressRow()->geometry(), progressRowPlaces[index]);
        // isVisibleTo tells whether the control would show once the window does, so the check sees
        // the control's own hidden state and not the window's.
        EXPECT_EQ(window->control(Control::InputLine)->isVisibleTo(window.get()), windowState.showInput != 0);
        EXPECT_EQ(window->inputBox()->isVisibleTo(window.get()), windowState.showInput != 0);
    }
}

TEST_F(MainWindowTest, TitleClickSwapsThePanesAndTheTitleColours) {
    // Without the input box A is the full height, 400, and D stays at 400 / 2 = 200.
    state().settings.showInput = 0;
    resizeClient(640, 400);
    ASSERT_EQ(window->centralWidget()->size(), QSize(640, 400));
    auto* upperTitle = window->title(PaneSlot::Upper);
    auto* lowerTitle = window->title(PaneSlot::Lower);
    // The active pane's title is drawn in the palette's HighlightedText colour and the other one
    // in Highlight. The colours are compared with the palette and not with fixed values, so they
    // hold under any colour scheme.
    EXPECT_EQ(upperTitle->textColor(), upperTitle->palette().color(QPalette::HighlightedText));
    EXPECT_EQ(lowerTitle->textColor(), lowerTitle->palette().color(QPalette::Highlight));

    // One click does two things checked below: the lower pane becomes the primary one, which moves
    // both panes, and its buffer becomes the active one.
    clickMouse(lowerTitle, lowerTitle->rect().center());
    EXPECT_EQ(state().primaryPane, PaneSlot::Lower);
    EXPECT_EQ(state().activePane, &state().lowerPane);
    EXPECT_EQ(lowerTitle->textColor(), lowerTitle->palette().color(QPalette::HighlightedText));
    EXPECT_EQ(upperTitle->textColor(), upperTitle->palette().color(QPalette::Highlight));
    EXPECT_EQ(lowerTitle->text(), QStringLiteral("lower.bin"));
    // The lower pane now fills the main area under the titles, the upper one
    // the area under the status row (640 × 400 without the input box, as in
    // the places above).
    EXPECT_EQ(lower()->QWidget::geometry(), QRect(5, 29, 635, 169));
    // The height is 400 - 219 = 181, against 151 in the table, because the 30 pixels of input line
    // and box are free. The QWidget:: is needed since the pane has a geometry() of its own, which
    // describes its rows, such as bytesPerRow.
    EXPECT_EQ(upper()->QWidget::geometry(), QRect(5, 219, 635, 181));

    // The way back: a click on the other title restores the first arrangement, so the swap leaves
    // nothing behind.
    clickMouse(upperTitle, upperTitle->rect().center());
    EXPECT_EQ(state().primaryPane, PaneSlot::Upper);
    EXPECT_EQ(state().activePane, &state().upperPane);
    EXPECT_EQ(upper()->QWidget::geometry(), QRect(5, 29, 635, 169));
}

TEST_F(MainWindowTest, StatusFieldClicksCycleTheirSettings) {
    auto* sizeField = window->control(Control::SizeField);
    // Three clicks go once round the cycle, so the step from the largest size, 4, back to 1 is
    // covered as well.
    for (const int expected : {2, 4, 1}) {
        clickMouse(sizeField, sizeField->rect().center());
        EXPECT_EQ(state().settings.wordSize, expected);
    }
    auto* valueField = window->control(Control::ValueField);
    clickMouse(valueField, valueField->rect().center());
    EXPECT_EQ(state().settings.baseNumber, 10);
    // After the click the field shows a value in place of its legend.
    EXPECT_EQ(controlText(Control::ValueField), QStringLiteral("0")); // the byte at 0, in decimal
}

// The title follows the active buffer and marks unsaved patches; the
// clickable fields say what a click does.
TEST_F(MainWindowTest, TheTitleNamesTheActiveBufferAndItsPatches) {
    // In the hexadecimal column the letter is a digit, so this one key patches the buffer and the
    // star appears.
    typeKey(upper(), Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("*upper.bin \u2014 Tav"));
    // The star goes with the buffer and not with the window: the lower file has no patches, so its
    // title is plain although the upper one is still changed.
    clickMouse(lower(), lower()->pointOf(0, true));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("lower.bin \u2014 Tav"));
    clickMouse(upper(), upper()->pointOf(0, true));
    // Undoing the one typed digit leaves no patch, and the star goes with it.
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("upper.bin \u2014 Tav"));
    for (const Control field : {Control::PositionField, Control::SizeField, Control::ValueField,
                                Control::UpperTitle, Control::LowerTitle}) {
        EXPECT_TRUE(window->control(field)->toolTip().contains(QStringLiteral("Click")))
            << controlName(field).toStdString();
    }
}

TEST_F(MainWindowTest, MenusCheckAndGreyTheirItemsWhenTheyOpen) {
    // The menus are found by title and the texts compared first. That part needs no open(), since
    // the texts do not depend on the state; the checked and greyed marks below do.
    QMenu* file = topMenu(*window, QStringLiteral("File"));
    QMenu* edit = topMenu(*window, QStringLiteral("Edit"));
    ASSERT_NE(file, nullptr);
    ASSERT_NE(edit, nullptr);
    // "&" marks each item's mnemonic letter; no letter stands twice in a menu.
    EXPECT_EQ(textsOf(*file),
              (QStringList{"&New", "&Open File", "Open at &Address", "Open &Process", "Open &Format...",
                           "&Refresh", "&Save...", "-", "&Export Patches...", "&Import Patches...",
                           "Export &Matches...", "-", "O&ther", "-", "E&xit"}));
    EXPECT_EQ(textsOf(*edit), (QStringList{"&Undo",
                                           "&Redo",
                                           "Undo A&ll",
                                           "-",
                                           "&Copy",
                                           "Cop&y As",
                                           "&Paste",
                                           "Paste Sp&ecial",
                                           "Insert fro&m Input",
                                           "Delete t&he Selection",
                                           "Selec&t All",
                                           "-",
                                           "&Find...",
                                           "Find &All",
                                           "Find &Next",
                                           "Find Pre&vious",
                                           "Find Next &Difference",
                                           "Find Previ&ous Difference",
                                           "&Go To...",
                                           "&Back to Start",
                                           "-",
                                           "&Input",
                                           "&Zoom In",
                                           "Difference&s"}));
    QMenu* help = topMenu(*window, QStringLiteral("Help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(textsOf(*help), (QStringList{"&Keys", "&About"}));
    EXPECT_EQ(actionFor(*help, Command::ShowKeys)->shortcut(), QKeySequence(Qt::Key_F1));
    // A submenu is reached through one of its items: the item's parent object is the menu that
    // made it. The cast gives null if the parent is something other than a menu.
    QMenu* copyAs = qobject_cast<QMenu*>(actionFor(*edit, Command::CopyAsC)->parent());
    ASSERT_NE(copyAs, nullptr);
    EXPECT_EQ(textsOf(*copyAs), (QStringList{"&C Array", "&Python Bytes", "&Base64", "&Hex String",
                                             "&Go Slice", "&Rust Array"}));
    QMenu* view = topMenu(*window, QStringLiteral("View"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(textsOf(*view), (QStringList{"&Inspector",
                                           "&Structure",
                                           "Ma&p",
                                           "Selecti&on",
                                           "&Disassembly",
                                           "&Results",
                                           "Scan &Values",
                                           "-",
                                           "Lin&k Panes",
                                           "&Align Panes",
                                           "&Unalign",
                                           "Differences Lis&t",
                                           "-",
                                           "&Larger Font",
                                           "S&maller Font",
                                           "&Normal Font",
                                           "-",
                                           "Colours from D&esktop",
                                           "Lig&ht Colours",
                                           "Dark &Colours",
                                           "-",
                                           "&Bytes per Row"}));
    QMenu* tools = topMenu(*window, QStringLiteral("Tools"));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(textsOf(*tools), (QStringList{"&Scan Values"}));

    QMenu* other = qobject_cast<QMenu*>(actionFor(*file, Command::ExitOnClose)->parent());
    ASSERT_NE(other, nullptr);
    // Opened on its own, since the signal of the File menu does not reach the submenu inside it.
    open(*other);
    EXPECT_TRUE(actionFor(*other, Command::ExitOnClose)->isChecked());
    EXPECT_FALSE(actionFor(*other, Command::RotateScreen)->isEnabled()); // the platform cannot rotate
    EXPECT_FALSE(actionFor(*other, Command::RotateScreen)->isChecked());
    EXPECT_EQ(textsOf(*other), (QStringList{"&Rotate Screen", "E&xit on Close", "-", "Re&cover Edits..."}));
    open(*file);
    EXPECT_FALSE(actionFor(*file, Command::ExportPatches)->isEnabled()); // nothing to export yet
    EXPECT_TRUE(actionFor(*file, Command::ImportPatches)->isEnabled());
    EXPECT_FALSE(actionFor(*file, Command::ExportMatches)->isEnabled()); // no Find All has run
    // Closes the menu for its handlers, which enable the greyed items again.
    emit file->aboutToHide();

    open(*edit);
    EXPECT_FALSE(actionFor(*edit, Command::Undo)->isEnabled());
    EXPECT_FALSE(actionFor(*edit, Command::UndoAll)->isEnabled());
    EXPECT_FALSE(actionFor(*edit, Command::Redo)->isEnabled());
    EXPECT_TRUE(actionFor(*edit, Command::Copy)->isEnabled());
    // Nothing has been copied yet; the same item is checked again below, after a Copy.
    EXPECT_FALSE(actionFor(*edit, Command::Paste)->isEnabled());
    EXPECT_FALSE(actionFor(*edit, Command::ZoomIn)->isChecked());
    emit edit->aboutToHide();

    // Two patches and one Undo leave one step to undo and one to redo, so both items must be
    // enabled at the same time. With a single patch one of them would be grey.
    const Byte byte = 1;
    state().upperPane.addPatch(0, 1, &byte);
    state().upperPane.addPatch(0, 1, &byte);
    window->runCommand(Command::Undo);
    window->runCommand(Command::Copy);
    window->runCommand(Command::ZoomIn);
    // The items are brought up to date when the menu opens, so it has to be opened again to see
    // what the commands above changed.
    open(*edit);
    EXPECT_TRUE(actionFor(*edit, Command::Undo)->isEnabled());
    EXPECT_TRUE(actionFor(*edit, Command::Redo)->isEnabled());
    EXPECT_EQ(actionFor(*edit, Command::Redo)->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_TRUE(actionFor(*edit, Command::Paste)->isEnabled());
    EXPECT_TRUE(actionFor(*edit, Command::ZoomIn)->isChecked());
    emit edit->aboutToHide();
    open(*file);
    // One of the two patches is still there after the Undo, which is enough to export.
    EXPECT_TRUE(actionFor(*file, Command::ExportPatches)->isEnabled());
    emit file->aboutToHide();
}

// Qt does not fire the shortcut of a disabled action. An item left grey after its menu closed
// would make Ctrl+Z dead until the menu was opened again, even if there was something to undo by
// then. Items are therefore grey only while the menu is open.
TEST_F(MainWindowTest, ShortcutsStayUsableAfterAMenuGreyedTheirItems) {
    QMenu* edit = topMenu(*window, QStringLiteral("Edit"));
    open(*edit);
    ASSERT_FALSE(actionFor(*edit, Command::Undo)->isEnabled());
    emit edit->aboutToHide();
    EXPECT_TRUE(actionFor(*edit, Command::Undo)->isEnabled());
    EXPECT_EQ(actionFor(*edit, Command::Undo)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
}

TEST_F(MainWindowTest, ContextMenuListsTheNewestBookmarkFirst) {
    struct Mark {
        Address address;
        Size length;
    };
    // Added from the oldest to the newest, the reverse of the order the menu must show. The
    // addresses also rise, and the lengths differ, so that each entry can be told apart.
    for (const Mark mark : {Mark{0x00001000, 1}, Mark{0x00012345, 16}, Mark{0x7FFF0000, 2}}) {
        state().upperPane.view().setSelection(mark.address, mark.length);
        window->runCommand(Command::InsertBookmark);
    }
    // The caller owns the menu it gets, so the pointer deletes it at the end of the test.
    const std::unique_ptr<QMenu> menu(window->createContextMenu());
    // "&" before each item's mnemonic letter; no letter stands twice.
    EXPECT_EQ(textsOf(*menu), (QStringList{"&Undo", "-", "&Copy", "&Paste", "Select &All", "-", "Boo&kmark ",
                                           "Named &Bookmarks", "-", "&Offsets", "B&ytes", "C&haracters"}));
    // Position 6 counts separators as well: Undo, a separator, Copy, Paste, Select All, a
    // separator, then the bookmarks.
    QMenu* bookmarks = menu->actions().at(6)->menu();
    ASSERT_NE(bookmarks, nullptr);
    // An entry is the address in hexadecimal, split into its upper and lower 16 bits, and the
    // length in decimal: 0x00012345 with 16 bytes gives "0001:2345 [16]".
    QStringList expected{"&Insert", "-", "7FFF:0000 [2]", "0001:2345 [16]", "0000:1000 [1]"};
    // The list has eight places whatever is set. Three are used here, and the five empty ones show
    // as address 0 with length 0.
    for (int i = 0; i < 5; ++i) {
        expected << QStringLiteral("0000:0000 [0]");
    }
    expected << QStringLiteral("-") << QStringLiteral("&Reset All");
    EXPECT_EQ(textsOf(*bookmarks), expected);

    open(*menu);
    EXPECT_TRUE(actionFor(*menu, Command::ShowOffsets)->isChecked());
    EXPECT_FALSE(actionFor(*menu, Command::Undo)->isEnabled());
    // The number is not the row in the list: 6 leads to the second entry from the top.
    actionFor(*bookmarks, bookmarkJump(6))->trigger(); // the second newest
    // The bookmarked address itself becomes the top of the view; it is not rounded down to a
    // multiple of 16.
    EXPECT_EQ(state().upperPane.view().topAddress, 0x00012345U);
}

TEST_F(MainWindowTest, PickingACommandItemRunsItOnTheTypedText) {
    // Four bytes are selected but two are typed, so the test also shows what becomes of the rest
    // of the selection.
    state().upperPane.view().setSelection(0x10, 4);
    window->runCommand(Command::ShowInput);
    QComboBox* box = window->inputBox();
    ASSERT_TRUE(box->isVisibleTo(window.get()));
    box->lineEdit()->setFocus();
    // Typed key by key, so that the box sees the text as the user's input. The space between the
    // bytes is typed like any other character.
    for (const QChar character : QStringLiteral("0x90 0x90")) {
        typeKey(box->lineEdit(), 0, QString(character));
    }
    // A pick from the list: the box shows the item first, then reports it.
    box->setCurrentIndex(4);
    // Qt emits activated only when a user picks an item, not for setCurrentIndex, so the test
    // sends it. By now the item's text has replaced the typed text in the edit field, and the
    // command must still work on what was typed.
    emit box->activated(4);
    // Reads one byte more than was typed. The third keeps the file's value, 0x12 at address 0x12,
    // so the write ends with the text and does not fill the selection of four.
    Byte bytes[3] = {};
    ASSERT_EQ(state().upperPane.read(0x10, 3, bytes), 3U);
    EXPECT_EQ(bytes[0], 0x90);
    EXPECT_EQ(bytes[1], 0x90);
    EXPECT_EQ(bytes[2], 0x12);
    // The typed text is back in the field after the pick, ready for another command, and stands
    // first in the history.
    EXPECT_EQ(box->lineEdit()->text(), QStringLiteral("0x90 0x90"));
    EXPECT_EQ(box->itemText(HISTORY_START_INDEX), QStringLiteral("0x90 0x90"));
}

TEST_F(MainWindowTest, TypingACommandTextIsNoPick) {
    QComboBox* box = window->inputBox();
    for (const QChar character : QStringLiteral("cmd-clear")) {
        typeKey(box->lineEdit(), 0, QString(character));
    }
    // Counted after the typing and before the report, so that the comparison covers the report
    // alone. A pick that was carried out could add to the history, as in the test above, and
    // change the count.
    const int items = box->count();
    // What the box reports when the typed text ends up equal to an item.
    box->setCurrentIndex(0);
    emit box->activated(0);
    EXPECT_EQ(box->count(), items);
}

TEST_F(MainWindowTest, UpDownButtonsFindNextAndPreviousAndBackToStartIsAMenuItem) {
    std::vector<std::string> messages;
    // Messages go to this function and are answered at once, so no dialog waits for a user. The
    // texts are kept for the check after the steps.
    window->setMessageResponder([&messages](const MessageRequest& request) {
        messages.push_back(request.text);
        return MessageAnswer::Ok;
    });
    state().upperPane.view().setSelection(0x100, 1);
    EXPECT_FALSE(window->upButton()->isEnabled()) << "no search has run yet";

    // The text to search for is enough to enable the buttons; the first step below asserts it
    // before it clicks.
    window->setInputEditText(u"DIFFERENCE");
    // The name goes into the failure trace, and selected is where the one-byte selection must
    // start after the click.
    struct Step {
        const char* name;
        QToolButton* button;
        Address selected;
    };
    // The steps build on each other: each search starts from the selection the one before left,
    // the first from 0x100. Their order cannot be changed without new expected addresses.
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
        EXPECT_EQ(state().upperPane.view().selection, Selection::of(step.selected, 1));
    }
    // Exactly one message for three clicks: it belongs to the last step, which found nothing, and
    // the two successful searches were silent.
    EXPECT_EQ(messages, std::vector<std::string>{"Start of file/block has been reached."});

    QMenu* edit = topMenu(*window, QStringLiteral("Edit"));
    ASSERT_NE(edit, nullptr);
    // Scrolls away from the start first; otherwise the top address would be 0 whether the command
    // worked or not.
    state().upperPane.setTop(0x100);
    actionFor(*edit, Command::BackToStart)->trigger();
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0, 1));
    EXPECT_EQ(state().upperPane.view().topAddress, 0U);
}

TEST_F(MainWindowTest, CloseHidesUnlessExitOnCloseAndTheShowRequestBringsItBack) {
    // The setting is 1 by default, as the next test asserts, so hiding on close has to be asked
    // for.
    state().settings.exitOnClose = 0;
    window->close();
    // Whether there is a tray icon depends on the platform the test runs on, so both outcomes are
    // accepted, each with its own check.
    if (window->trayIcon() == nullptr) {
        EXPECT_TRUE(window->isMinimized()) << "without a tray icon a hidden window could not be found again";
    } else {
        EXPECT_FALSE(window->isVisible());
    }
    // Hidden or minimised, the program keeps running, which is what lets the request below bring
    // the window back.
    EXPECT_FALSE(window->mainLoopEnded());
    EXPECT_EQ(window->windowRequest(SHOW_REQUEST), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isMinimized());
    // A request with another number gets the same answer, 1, but must leave the window as it is.
    EXPECT_EQ(window->windowRequest(SHOW_REQUEST + 1), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, CloseWithExitOnCloseAsksAboutChangesThenEnds) {
    // The test relies on the default, so a changed default is reported here and not as a puzzling
    // failure further down.
    ASSERT_EQ(state().settings.exitOnClose, 1);
    const Byte byte = 0x55;
    state().upperPane.addPatch(0, 1, &byte);
    std::vector<std::string> asked;
    // The responder below captures this by reference. Assigning to it later changes the next reply
    // without installing a new responder.
    MessageAnswer answer = MessageAnswer::Cancel;
    window->setMessageResponder([&](const MessageRequest& request) {
        asked.push_back(request.text);
        return answer;
    });
    window->close();
    // Cancel calls the closing off: the main loop goes on and the patch is kept.
    EXPECT_FALSE(window->mainLoopEnded());
    EXPECT_TRUE(state().upperPane.hasPatches());
    answer = MessageAnswer::No;
    // The patch is still there, so the question comes a second time. With No the window closes
    // without saving and the main loop ends.
    window->close();
    EXPECT_TRUE(window->mainLoopEnded());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(asked,
              (std::vector<std::string>{"Do you want to save changes?", "Do you want to save changes?"}));
}

// View > Bytes per Row: 16 and 32 bytes in both panes whatever the width,
// checked in the menu and kept in the state file (the settings file keeps
// its lines); a new window takes the width back, and Fit goes back to rows
// that fit the window.
TEST_F(MainWindowTest, BytesPerRowIsChosenInTheViewMenuAndRemembered) {
    QMenu* view = topMenu(*window, QStringLiteral("View"));
    ASSERT_NE(view, nullptr);
    QAction* sixteen = actionFor(*view, Command::BytesPerRow16);
    ASSERT_NE(sixteen, nullptr);
    QMenu* widths = qobject_cast<QMenu*>(sixteen->parent());
    ASSERT_NE(widths, nullptr);
    EXPECT_EQ(textsOf(*widths), (QStringList{"&Fit", "&8", "1&6", "&32"}));
    // Measured before a width is chosen; the end of the test compares the rows of a new window
    // with it after going back to Fit.
    const Size fitted = upper()->geometry().bytesPerRow;
    ASSERT_NE(fitted, 32U) << "the window is too wide to tell 32 from what fits";

    sixteen->trigger();
    // Painted before the geometry is read, so that the panes have worked out their rows for the
    // new setting.
    paintPanes();
    EXPECT_EQ(upper()->geometry().bytesPerRow, 16U);
    EXPECT_EQ(lower()->geometry().bytesPerRow, 16U);
    // The submenu holds the check marks, so it is the one to open, not the View menu around it.
    open(*widths);
    EXPECT_TRUE(sixteen->isChecked());
    EXPECT_FALSE(actionFor(*view, Command::BytesPerRowFit)->isChecked());
    widths->close();

    actionFor(*view, Command::BytesPerRow32)->trigger();
    paintPanes();
    EXPECT_EQ(upper()->geometry().bytesPerRow, 32U);
    // The second row starts 32 bytes on: a click there picks byte 0x20.
    clickMouse(upper(), upper()->pointOf(0x20, true));
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x20U);
    // Read while the window is still open: the choice is written when it is made, not first at
    // shutdown. The line break in the searched text keeps a longer number that starts with 32 from
    // matching.
    const std::vector<Byte> kept = folder.readFile(places.startup.stateFile);
    EXPECT_NE(std::string(kept.begin(), kept.end()).find("bytes per row = 32\n"), std::string::npos);

    // The old window is shut down first because the assignment below constructs the new one before
    // it destroys the old. Both use the same places, and so the same state file.
    window->shutdown();
    window = std::make_unique<MainWindow>(std::vector<std::string>{folder.pathOf("upper.bin")}, places);
    window->layoutMainWindow();
    window->show();
    // The native window may not exist yet, hence the null check, and it can be painted only once
    // it is exposed. If that does not happen in time the test ends here.
    ASSERT_TRUE(processEventsUntil(
        [this] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }));
    paintPanes();
    // No width was chosen in this window, so the 32 can come only from what was kept.
    EXPECT_EQ(upper()->geometry().bytesPerRow, 32U);

    // Looked up again, because the menu and action pointers from above belonged to the window that
    // is gone.
    QMenu* again = topMenu(*window, QStringLiteral("View"));
    actionFor(*again, Command::BytesPerRowFit)->trigger();
    paintPanes();
    EXPECT_EQ(upper()->geometry().bytesPerRow, fitted);
    const std::vector<Byte> fit = folder.readFile(places.startup.stateFile);
    EXPECT_NE(std::string(fit.begin(), fit.end()).find("bytes per row = fit\n"), std::string::npos);
}

} // namespace
} // namespace tav::test
