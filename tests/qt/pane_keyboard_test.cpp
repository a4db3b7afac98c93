// The pane from the keyboard: cursor keys move and extend the selection,
// Shift+click extends it, the view follows, Tab switches the typing column,
// and the caret and the active pane's frame show in what the pane paints.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"

#include <QImage>
#include <QKeyEvent>
#include <QPalette>
#include <QScrollBar>

namespace tav::test {
namespace {

class PaneKeyboardTest : public WindowTest {
protected:
    // The rows the upper pane shows whole.
    [[nodiscard]] Address rowsShown() const {
        return static_cast<Address>(upper()->rowsSize().height() / upper()->rowHeight());
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        typeKey(upper(), key, QString(), modifiers);
    }
    void expectSelection(Address start, Address end) const {
        EXPECT_EQ(state().upperPane.view().selection.start(), start);
        EXPECT_EQ(state().upperPane.view().selection.end(), end);
    }
};

TEST_F(PaneKeyboardTest, CursorKeysMoveTheSelectionAndStopAtTheDataEnds) {
    const Address page = rowsShown() * 16;
    const Address last = UPPER_SIZE - 1;
    struct Case {
        const char* name;
        Address from;
        int key;
        Qt::KeyboardModifiers modifiers;
        Address to;
    };
    const Case cases[] = {
        {"right", 0x25, Qt::Key_Right, Qt::NoModifier, 0x26},
        {"left", 0x25, Qt::Key_Left, Qt::NoModifier, 0x24},
        {"down", 0x25, Qt::Key_Down, Qt::NoModifier, 0x35},
        {"up", 0x25, Qt::Key_Up, Qt::NoModifier, 0x15},
        {"home: the row's start", 0x25, Qt::Key_Home, Qt::NoModifier, 0x20},
        {"end: the row's end", 0x25, Qt::Key_End, Qt::NoModifier, 0x2F},
        {"page down", 0x25, Qt::Key_PageDown, Qt::NoModifier, 0x25 + page},
        {"page up", 0x25 + page + 1, Qt::Key_PageUp, Qt::NoModifier, 0x26},
        {"ctrl+end: the last byte", 0x25, Qt::Key_End, Qt::ControlModifier, last},
        {"ctrl+home: the first byte", 0x925, Qt::Key_Home, Qt::ControlModifier, 0},
        {"left at the first byte", 0, Qt::Key_Left, Qt::NoModifier, 0},
        {"up on the first row", 0x05, Qt::Key_Up, Qt::NoModifier, 0},
        {"page up near the start", 0x45, Qt::Key_PageUp, Qt::NoModifier, 0},
        {"right at the last byte", last, Qt::Key_Right, Qt::NoModifier, last},
        {"down on the last row", last - 3, Qt::Key_Down, Qt::NoModifier, last},
        {"page down near the end", last - 0x40, Qt::Key_PageDown, Qt::NoModifier, last},
        {"a keypad arrow", 0x25, Qt::Key_Right, Qt::KeypadModifier, 0x26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state().upperPane.view().setSelection(c.from, 1);
        press(c.key, c.modifiers);
        expectSelection(c.to, c.to);
    }
    EXPECT_FALSE(state().upperPane.hasPatches());
}

TEST_F(PaneKeyboardTest, CursorKeysNeverTypeAByte) {
    // Some keyboards send text with the keypad's cursor keys (its digits).
    clickMouse(upper(), upper()->pointOf(0x40, true));
    typeKey(upper(), Qt::Key_Left, QStringLiteral("4"), Qt::KeypadModifier);
    typeKey(upper(), Qt::Key_Home, QStringLiteral("7"), Qt::KeypadModifier);
    clickMouse(upper(), upper()->pointOf(0x40, false));
    typeKey(upper(), Qt::Key_Right, QStringLiteral("6"), Qt::KeypadModifier);
    typeKey(upper(), Qt::Key_Down, QStringLiteral("2"), Qt::KeypadModifier);
    EXPECT_FALSE(state().upperPane.hasPatches());
    expectSelection(0x51, 0x51);
}

TEST_F(PaneKeyboardTest, ShiftExtendsFromTheAnchorEitherWay) {
    clickMouse(upper(), upper()->pointOf(0x24, true));
    struct Step {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        Address start;
        Address end;
    };
    const Step steps[] = {
        {"shift+right", Qt::Key_Right, Qt::ShiftModifier, 0x24, 0x25},
        {"shift+down", Qt::Key_Down, Qt::ShiftModifier, 0x24, 0x35},
        {"shift+up twice: back over the anchor", Qt::Key_Up, Qt::ShiftModifier, 0x24, 0x25},
        {"", Qt::Key_Up, Qt::ShiftModifier, 0x15, 0x24},
        {"shift+home", Qt::Key_Home, Qt::ShiftModifier, 0x10, 0x24},
        {"shift+ctrl+end", Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier, 0x24, UPPER_SIZE - 1},
        {"an arrow without shift collapses at the moving end", Qt::Key_Left, Qt::NoModifier, UPPER_SIZE - 2,
         UPPER_SIZE - 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        press(step.key, step.modifiers);
        expectSelection(step.start, step.end);
    }
    EXPECT_EQ(controlText(Control::PositionField), QStringLiteral("0FFE"));
}

TEST_F(PaneKeyboardTest, ShiftExtendsADraggedOrFoundSelectionFromItsStart) {
    // A selection the keys did not make is anchored at its start.
    state().upperPane.view().setSelection(0x30, 4);
    press(Qt::Key_Right, Qt::ShiftModifier);
    expectSelection(0x30, 0x34);
}

TEST_F(PaneKeyboardTest, ShiftClickExtendsToTheClickedByte) {
    clickMouse(upper(), upper()->pointOf(0x20, true));
    clickMouse(upper(), upper()->pointOf(0x45, true), Qt::ShiftModifier);
    expectSelection(0x20, 0x45);
    clickMouse(upper(), upper()->pointOf(0x10, false), Qt::ShiftModifier);
    expectSelection(0x10, 0x20);
    // The keys go on from the clicked end.
    press(Qt::Key_Left, Qt::ShiftModifier);
    expectSelection(0x0F, 0x20);
    EXPECT_FALSE(state().panes.dragging);
}

TEST_F(PaneKeyboardTest, TheViewFollowsTheMovingEnd) {
    const Address rows = rowsShown();
    BufferPane& pane = state().upperPane;
    clickMouse(upper(), upper()->pointOf((rows - 1) * 16 + 3, true)); // the last whole row
    press(Qt::Key_Down);
    EXPECT_EQ(pane.view().topAddress, 16U); // one row down: the moving end's row is the last in view
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(pane.view().topAddress, UPPER_SIZE - rows * 16);
    EXPECT_EQ(upper()->scrollBar()->value(), static_cast<int>((UPPER_SIZE - rows * 16) / 16));
    press(Qt::Key_PageUp);
    EXPECT_EQ(pane.view().topAddress, UPPER_SIZE - 2 * rows * 16); // the rows move with the end
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(pane.view().topAddress, 0U);
}

// A pixel of a cell's background, clear of its glyph: the middle of its
// bottom line, below the baseline (no digit or letter shown reaches there).
// Cells count from the rows' origin inside the pane's frame.
QColor cellBackground(const QImage& image, const Rect& cell) {
    return image.pixelColor(cell.left + cell.width / 2, cell.top + cell.height - 1);
}

Rect hexDigitCell(PaneWidget* pane, Address address, int digit) {
    const PaneGeometry& geometry = pane->geometry();
    const int width = geometry.metrics.cellRect.width;
    const int height = geometry.metrics.cellRect.height;
    const auto distance = static_cast<int>(address - pane->buffer().view().topAddress);
    return Rect{pane->rowsOrigin().x() + geometry.metrics.hexColumnX + (distance % 16) * 3 * width +
                    digit * width,
                pane->rowsOrigin().y() + distance / 16 * height, width, height};
}

Rect characterCell(PaneWidget* pane, Address address) {
    const PaneGeometry& geometry = pane->geometry();
    const int width = geometry.metrics.cellRect.width;
    const int height = geometry.metrics.cellRect.height;
    const auto distance = static_cast<int>(address - pane->buffer().view().topAddress);
    return Rect{pane->rowsOrigin().x() + geometry.metrics.charColumnX + (distance % 16) * width,
                pane->rowsOrigin().y() + distance / 16 * height, width, height};
}

TEST_F(PaneKeyboardTest, TheCaretShowsTheDigitOrCharacterTypingGoesTo) {
    // A selected byte is white on black (the default colours); the caret's
    // cell shows it inverted: black on white.
    const QColor selected(0x00, 0x00, 0x00);
    const QColor caret(0xFF, 0xFF, 0xFF);
    clickMouse(upper(), upper()->pointOf(0x25, true));
    QImage image = upper()->grab().toImage();
    EXPECT_EQ(cellBackground(image, hexDigitCell(upper(), 0x25, 0)).name(), caret.name());
    EXPECT_EQ(cellBackground(image, hexDigitCell(upper(), 0x25, 1)).name(), selected.name());

    typeKey(upper(), Qt::Key_7, QStringLiteral("7"));
    image = upper()->grab().toImage();
    EXPECT_EQ(cellBackground(image, hexDigitCell(upper(), 0x25, 0)).name(), selected.name());
    EXPECT_EQ(cellBackground(image, hexDigitCell(upper(), 0x25, 1)).name(), caret.name());

    press(Qt::Key_Tab);
    EXPECT_EQ(state().upperPane.view().editState, EditState::Character);
    image = upper()->grab().toImage();
    EXPECT_EQ(cellBackground(image, hexDigitCell(upper(), 0x25, 1)).name(), selected.name());
    EXPECT_EQ(cellBackground(image, characterCell(upper(), 0x25)).name(), caret.name());
    typeKey(upper(), Qt::Key_A, QStringLiteral("A"));
    Byte byte = 0;
    ASSERT_EQ(state().upperPane.read(0x25, 1, &byte), 1U);
    EXPECT_EQ(byte, 0x41);

    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(state().upperPane.view().editState, EditState::HighNibble);
    image = upper()->grab().toImage();
    EXPECT_EQ(cellBackground(image, hexDigitCell(upper(), 0x26, 0)).name(), caret.name());
}

// Right after opening and after a click the selected byte shows selected
// in both digits: the caret under its high digit hides neither (an inverted
// cell made the low digit look like the one typing goes to).
TEST_F(PaneKeyboardTest, TheCaretLeavesBothSelectedDigitsShowing) {
    const QColor selected(0, 0, 0);
    const QColor caret(0xFF, 0xFF, 0xFF);
    for (const bool clicked : {false, true}) {
        SCOPED_TRACE(clicked ? "after a click" : "after opening");
        if (clicked) {
            clickMouse(upper(), upper()->pointOf(0x25, true));
        }
        const Address address = clicked ? 0x25 : 0;
        ASSERT_EQ(state().upperPane.view().selection, Selection::of(address, 1));
        ASSERT_EQ(state().upperPane.view().editState, EditState::HighNibble);
        const QImage image = upper()->grab().toImage();
        // The top row of each digit's cell, above the glyph, shows the
        // selection's black; the caret is the bar at the bottom of the high one.
        for (const int digit : {0, 1}) {
            const Rect cell = hexDigitCell(upper(), address, digit);
            EXPECT_EQ(image.pixelColor(cell.left + cell.width / 2, cell.top).name(), selected.name())
                << "digit " << digit;
        }
        EXPECT_EQ(cellBackground(image, hexDigitCell(upper(), address, 0)).name(), caret.name());
        EXPECT_EQ(cellBackground(image, hexDigitCell(upper(), address, 1)).name(), selected.name());
    }
}

TEST_F(PaneKeyboardTest, TabKeepsTheOnlyColumnShown) {
    window->runCommand(Command::ShowCharacters); // the character column off
    paintPanes();
    clickMouse(upper(), upper()->pointOf(0x25, true));
    press(Qt::Key_Tab);
    EXPECT_EQ(state().upperPane.view().editState, EditState::HighNibble);
}

TEST_F(PaneKeyboardTest, CtrlTabMovesTheFocusOn) {
    clickMouse(upper(), upper()->pointOf(0x25, true));
    ASSERT_TRUE(upper()->hasFocus());
    pressKeys(upper(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(lower()->hasFocus());
    EXPECT_EQ(state().activePane, &state().lowerPane);
}

TEST_F(PaneKeyboardTest, TheActivePaneIsFramedAndOnlyItShowsTheCaret) {
    const QColor frame = upper()->palette().color(QPalette::Highlight);
    const QColor white(0xFF, 0xFF, 0xFF);
    struct Case {
        const char* name;
        PaneWidget* clicked;
        PaneWidget* framed;
        PaneWidget* plain;
    };
    const Case cases[] = {
        {"the lower pane", lower(), lower(), upper()},
        {"the upper pane", upper(), upper(), lower()},
    };
    state().upperPane.view().setSelection(0x25, 1);
    state().lowerPane.view().setSelection(0x25, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickMouse(c.clicked, c.clicked->pointOf(0x25, true));
        const QImage framed = c.framed->grab().toImage();
        const QImage plain = c.plain->grab().toImage();
        // The frame runs round the rows: its left, right, top and bottom
        // edges; the other pane's frame is white.
        const auto edges = [](const PaneWidget* pane) {
            const QSize client = pane->clientSize();
            const int middle = client.height() / 2;
            return std::vector<QPoint>{QPoint(0, middle), QPoint(1, middle),
                                       QPoint(client.width() - 1, middle), QPoint(client.width() / 2, 0),
                                       QPoint(client.width() / 2, client.height() - 1)};
        };
        for (const QPoint& point : edges(c.framed)) {
            EXPECT_EQ(framed.pixelColor(point).name(), frame.name()) << point.x() << "," << point.y();
        }
        for (const QPoint& point : edges(c.plain)) {
            EXPECT_EQ(plain.pixelColor(point).name(), white.name()) << point.x() << "," << point.y();
        }
        // The other pane's selected byte has no caret: its cell stays black.
        EXPECT_EQ(cellBackground(framed, hexDigitCell(c.framed, 0x25, 0)).name(), white.name());
        EXPECT_EQ(cellBackground(plain, hexDigitCell(c.plain, 0x25, 0)).name(), QColor(0, 0, 0).name());
    }
}

} // namespace
} // namespace tav::test
