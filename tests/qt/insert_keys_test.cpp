// Insert mode in the window: the Insert key switches it and the status row
// says which, the caret stands upright, typed digits insert, Delete and
// BackSpace delete, and the size follows.
#include "tests/qt/window_fixture.h"

#include "commands/pane_operations.h"
#include "commands/status.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMimeData>

namespace tav::test {
namespace {

using InsertKeysTest = WindowTest;

// A pixel of the caret's cell clear of its glyph at the cell's left edge,
// halfway down, and one in the middle of its bottom line: the upright caret
// covers the first, the overwrite caret the second.
struct CaretPixels {
    QColor leftEdge;
    QColor bottomMiddle;
};

CaretPixels caretPixels(PaneWidget* pane, Address address) {
    const PaneGeometry& geometry = pane->geometry();
    const int width = geometry.metrics.cellRect.width;
    const int height = geometry.metrics.cellRect.height;
    const auto distance = static_cast<int>(address - pane->buffer().view().topAddress);
    const int left = pane->rowsOrigin().x() + geometry.metrics.hexColumnX + (distance % 16) * 3 * width;
    const int top = pane->rowsOrigin().y() + distance / 16 * height;
    const QImage image = pane->grab().toImage();
    return {image.pixelColor(left, top + 1), image.pixelColor(left + width / 2, top + height - 1)};
}

std::vector<Byte> bytesAt(const EditBuffer& buffer, Address address, Size count) {
    std::vector<Byte> bytes;
    for (Size at = 0; at < count; ++at) {
        bytes.push_back(byteAt(buffer, address + at));
    }
    return bytes;
}

QString typingMode(MainWindow& window) {
    const auto* field = window.findChild<QLabel*>(QStringLiteral("typingMode"));
    return field != nullptr ? field->text() : QStringLiteral("(none)");
}

TEST_F(InsertKeysTest, InsertSwitchesTheModeTheStatusRowAndTheCaret) {
    // Selected bytes are white on black; the caret shows inverted (white).
    const QString black = QColor(0, 0, 0).name();
    const QString white = QColor(0xFF, 0xFF, 0xFF).name();
    clickMouse(upper(), upper()->pointOf(0x20, true));
    EXPECT_EQ(typingMode(*window), QStringLiteral("OVR"));
    CaretPixels caret = caretPixels(upper(), 0x20);
    EXPECT_EQ(caret.bottomMiddle.name(), white);
    EXPECT_EQ(caret.leftEdge.name(), black);

    pressKeys(upper(), Qt::Key_Insert);
    EXPECT_TRUE(state().upperPane.view().insertMode);
    EXPECT_EQ(typingMode(*window), QStringLiteral("INS"));
    caret = caretPixels(upper(), 0x20);
    EXPECT_EQ(caret.leftEdge.name(), white) << "the caret stands upright at the left";
    EXPECT_EQ(caret.bottomMiddle.name(), black);

    pressKeys(upper(), Qt::Key_Insert);
    EXPECT_FALSE(state().upperPane.view().insertMode);
    EXPECT_EQ(typingMode(*window), QStringLiteral("OVR"));
}

// The typing mode stands at the size field's right end in the status
// fields' light text, and the size keeps the rest of the field: in a narrow
// window the size is cut short beside the mode, never drawn under it.
TEST_F(InsertKeysTest, TheTypingModeLeavesTheSizeItsRoom) {
    window->resize(300, window->height());
    ASSERT_TRUE(processEventsUntil([this] { return window->centralWidget()->width() <= 300; }));
    window->layoutMainWindow();
    auto* size = window->control(Control::SizeField);
    const auto* mode = window->findChild<QLabel*>(QStringLiteral("typingMode"));
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->text(), QStringLiteral("OVR"));
    EXPECT_LE(size->contentsRect().right(), mode->geometry().left());
    EXPECT_GE(mode->width(), mode->fontMetrics().horizontalAdvance(mode->text()));
    EXPECT_EQ(mode->geometry().right(), size->width() - 1 - 4) << "4 pixels from the field's end";

    // The mode's glyphs are drawn in the highlighted text colour, as the
    // size's are: the lightest pixel within it is that colour.
    const QImage image = size->grab().toImage();
    const QColor text = size->palette().color(QPalette::HighlightedText);
    QColor lightest(Qt::black);
    for (int y = mode->geometry().top(); y <= mode->geometry().bottom(); ++y) {
        for (int x = mode->geometry().left(); x <= mode->geometry().right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            lightest = pixel.lightness() > lightest.lightness() ? pixel : lightest;
        }
    }
    EXPECT_EQ(lightest.name(), text.name());
}

TEST_F(InsertKeysTest, TypedDigitsInsertAndDeleteKeysRemove) {
    clickMouse(upper(), upper()->pointOf(0x20, true));
    pressKeys(upper(), Qt::Key_Insert);
    typeKey(upper(), Qt::Key_4, QStringLiteral("4"));
    typeKey(upper(), Qt::Key_1, QStringLiteral("1"));
    BufferPane& pane = state().upperPane;
    EXPECT_EQ(pane.size, UPPER_SIZE + 1);
    EXPECT_EQ(byteAt(pane, 0x20), 0x41);
    EXPECT_EQ(byteAt(pane, 0x21), 0x20) << "the byte that was there moved on";
    EXPECT_EQ(pane.view().selection.start(), 0x21u);
    EXPECT_EQ(controlText(Control::SizeField), QStringLiteral("4097 B"));

    typeKey(upper(), Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(pane.size, UPPER_SIZE);
    EXPECT_EQ(byteAt(pane, 0x20), 0x20);
    EXPECT_EQ(pane.view().selection.start(), 0x20u);

    typeKey(upper(), Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(pane.size, UPPER_SIZE - 1);
    EXPECT_EQ(byteAt(pane, 0x20), 0x21);
    EXPECT_EQ(controlText(Control::SizeField), QStringLiteral("4095 B"));

    // Undo takes the delete back, and the insert was already gone.
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.size, UPPER_SIZE);
    EXPECT_EQ(byteAt(pane, 0x20), 0x20);
}

// The offset column is as wide as the end of the data needs (where typing
// would append): a byte inserted into 64 KiB less one takes it to three
// address bytes, BackSpace back to two.
TEST_F(InsertKeysTest, TheOffsetColumnFollowsTheSize) {
    const std::string path = folder.writeFile("sixty-four.bin", std::vector<std::uint8_t>(0xFFFF, 0x30));
    state().activePane = &state().upperPane;
    ASSERT_TRUE(openFileInActivePane(state(), *window, path));
    refreshStatus(state(), *window);
    EXPECT_EQ(state().settings.offsetSize, 2);
    // The geometry is the one the last paint laid out.
    const auto hexColumnX = [this] {
        static_cast<void>(upper()->grab());
        return upper()->geometry().metrics.hexColumnX;
    };
    const int narrow = hexColumnX();

    clickMouse(upper(), upper()->pointOf(0x20, true));
    pressKeys(upper(), Qt::Key_Insert);
    typeKey(upper(), Qt::Key_4, QStringLiteral("4"));
    typeKey(upper(), Qt::Key_1, QStringLiteral("1"));
    EXPECT_EQ(state().settings.offsetSize, 3);
    const int wide = hexColumnX();
    EXPECT_GT(wide, narrow) << "the hex column moves right for the longer addresses";

    typeKey(upper(), Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(state().settings.offsetSize, 2);
    EXPECT_EQ(hexColumnX(), narrow);
}

// In insert mode Paste and Paste Special insert before the selection start
// what they would write over, and select it.
TEST_F(InsertKeysTest, PasteAndPasteSpecialInsertInInsertMode) {
    BufferPane& pane = state().upperPane;
    clickMouse(upper(), upper()->pointOf(0x41, true));
    pressKeys(upper(), Qt::Key_Right, Qt::ShiftModifier);
    pressKeys(upper(), Qt::Key_Right, Qt::ShiftModifier);
    pressKeys(upper(), Qt::Key_C, Qt::ControlModifier);
    clickMouse(upper(), upper()->pointOf(0x10, true));
    pressKeys(upper(), Qt::Key_Insert);
    pressKeys(upper(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(pane.size, UPPER_SIZE + 3);
    EXPECT_EQ(bytesAt(pane, 0x0F, 5), (std::vector<Byte>{0x0F, 0x41, 0x42, 0x43, 0x10}));
    EXPECT_EQ(pane.view().selection.start(), 0x10U);
    EXPECT_EQ(pane.view().selection.length(), 3U);

    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("7F 45"));
    QGuiApplication::clipboard()->setMimeData(mime);
    pressKeys(upper(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(pane.size, UPPER_SIZE + 5);
    EXPECT_EQ(bytesAt(pane, 0x0F, 7), (std::vector<Byte>{0x0F, 0x7F, 0x45, 0x41, 0x42, 0x43, 0x10}));

    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.size, UPPER_SIZE);
    EXPECT_EQ(bytesAt(pane, 0x0F, 2), (std::vector<Byte>{0x0F, 0x10}));
}

TEST_F(InsertKeysTest, DeleteRemovesTheSelectionInOverwriteModeToo) {
    clickMouse(upper(), upper()->pointOf(0x10, true));
    typeKey(upper(), Qt::Key_Right, QString(), Qt::ShiftModifier);
    typeKey(upper(), Qt::Key_Right, QString(), Qt::ShiftModifier);
    ASSERT_EQ(state().upperPane.view().selection.length(), 3u);
    typeKey(upper(), Qt::Key_Delete, QStringLiteral("\x7f"));
    EXPECT_EQ(state().upperPane.size, UPPER_SIZE - 3);
    EXPECT_EQ(byteAt(state().upperPane, 0x10), 0x13);
    // BackSpace deletes only in insert mode.
    typeKey(upper(), Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(state().upperPane.size, UPPER_SIZE - 3);
}

// Both digits of an inserted byte are one insert: one Ctrl+Z takes the byte
// back whole, and the crash journal holds one record for it. A byte typed
// over after the insert is one record too. Typed: Ins, "4" "1" at 0x20,
// Ins, then "7" "7" at 0x30.
TEST_F(InsertKeysTest, AnInsertedByteIsOneUndoStepAndOneJournalRecord) {
    clickMouse(upper(), upper()->pointOf(0x20, true));
    pressKeys(upper(), Qt::Key_Insert);
    typeKey(upper(), Qt::Key_4, QStringLiteral("4"));
    typeKey(upper(), Qt::Key_1, QStringLiteral("1"));
    pressKeys(upper(), Qt::Key_Insert);
    clickMouse(upper(), upper()->pointOf(0x30, true));
    typeKey(upper(), Qt::Key_7, QStringLiteral("7"));
    typeKey(upper(), Qt::Key_7, QStringLiteral("7"));
    BufferPane& pane = state().upperPane;
    ASSERT_EQ(byteAt(pane, 0x20), 0x41);
    ASSERT_EQ(byteAt(pane, 0x30), 0x77);

    struct Record {
        EditKind kind;
        Address address;
        std::vector<Byte> bytes;
    };
    const std::vector<Record> expected{{EditKind::Insert, 0x20, {0x41}}, {EditKind::Write, 0x30, {0x77}}};
    const std::optional<JournalContents> contents = journalEndingWith(folder, expected.back().bytes);
    ASSERT_TRUE(contents);
    ASSERT_EQ(contents->edits.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(contents->edits[i].kind, expected[i].kind);
        EXPECT_EQ(contents->edits[i].address, expected[i].address);
        EXPECT_EQ(contents->edits[i].bytes, expected[i].bytes);
    }

    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(byteAt(pane, 0x30), 0x2F) << "the byte typed over is back";
    EXPECT_EQ(pane.size, UPPER_SIZE + 1);
    pressKeys(upper(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(pane.size, UPPER_SIZE);
    EXPECT_EQ(byteAt(pane, 0x20), 0x20);
    EXPECT_FALSE(pane.hasPatches());
}

} // namespace
} // namespace tav::test
