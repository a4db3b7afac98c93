// The structure panel in the real window: F8 shows the tree of the upper
// pane's counting bytes at the panes' right, tabbed with the inspector; a
// click selects a field's bytes, a value typed into a field is one patch
// after which the tree reads the new value, and a field that fails shows
// its reason.
#include "tests/qt/window_fixture.h"

#include "window/qt/inspector_dock.h"
#include "window/qt/structure_dock.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>

namespace tav::test {
namespace {

// Over the counting bytes 00 01 02 ...: first = 0, word = 0x0201, block the
// 16 bytes from 3, its a = 3, and 2000 u4s after it.
const char* const COUNTING = R"(meta:
  id: counting
  endian: le
seq:
  - id: first
    type: u1
    doc: The very first byte
  - id: word
    type: u2
  - id: block
    size: 16
    type: block
  - id: rest
    type: u4
    repeat: expr
    repeat-expr: 1000
types:
  block:
    seq:
      - id: a
        type: u1
      - id: magic
        contents: [0xAA]
)";

// The helpers look the dock, the tree and the model up again on each call and keep no pointer, so
// they stay right when the panel changes between two steps of a test.
class StructureDockTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Set once the window is up but before F8 is pressed, so the panel has a definition to
        // read when it first opens. The test of the missing definition clears it again before its
        // own F8.
        state().structureFormat = folder.writeFile("counting.ksy", COUNTING);
    }
    [[nodiscard]] StructureDock* dock() const { return window->structureDock(); }
    [[nodiscard]] QTreeView* tree() const { return dock()->tree(); }
    // The default parent is the root, so row(2) is block and row(0, 0, row(2)) is its field a. An
    // index is good only until the model changes, so fetch it anew after an edit.
    [[nodiscard]] QModelIndex row(int index, int column = 0, const QModelIndex& parent = {}) const {
        return tree()->model()->index(index, column, parent);
    }
    [[nodiscard]] QString text(const QModelIndex& index) const { return index.data().toString(); }
    void pressF8() {
        // The key goes to the window, not to a pane. The one pass of the event loop need not be
        // enough for the panel to appear, which is why the tests then wait for isVisible().
        QTest::keyClick(window.get(), Qt::Key_F8);
        QCoreApplication::processEvents();
    }
    void clickRow(const QModelIndex& index) {
        // A row outside the view has no useful rectangle to click, so it is scrolled into view
        // first. visualRect counts from the viewport, so the click must go there and not to the
        // tree itself.
        tree()->scrollTo(index);
        const QRect place = tree()->visualRect(index);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
        QCoreApplication::processEvents();
    }
};

TEST_F(StructureDockTest, F8ShowsTheTreeAtThePanesRightAndRemembersIt) {
    ASSERT_FALSE(dock()->isVisible());
    // Narrow enough that the screen has room for the panel beside it.
    window->resize(400, window->height());
    ASSERT_TRUE(processEventsUntil([this] { return window->width() == 400; }));
    // Read only after the width of 400 has taken effect; a width taken earlier would be that of
    // the old layout and the comparison below would mean nothing.
    const int paneWidth = upper()->width();
    pressF8();
    ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    // The result is left unused on purpose: if the width never comes back, the check below fails
    // and prints both widths.
    processEventsUntil([this, paneWidth] { return upper()->width() == paneWidth; });
    EXPECT_EQ(upper()->width(), paneWidth) << "the window grows by the panel; the panes keep their width";
    EXPECT_EQ(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
    // One row for each entry of seq: first, word, block and rest. The 1000 repeats of rest count
    // as a single row here.
    ASSERT_EQ(tree()->model()->rowCount(), 4);
    EXPECT_EQ(text(row(0)), "first");
    EXPECT_EQ(text(row(1)), "word");
    EXPECT_EQ(text(row(1, StructureModel::OFFSET_COLUMN)), "1");
    EXPECT_EQ(text(row(1, StructureModel::SIZE_COLUMN)), "2");
    // The bytes 01 02 at offset 1 read little-endian are 0x02 * 256 + 0x01 = 513.
    EXPECT_EQ(text(row(1, StructureModel::VALUE_COLUMN)), "513 (0x201)");
    EXPECT_EQ(row(0).data(Qt::ToolTipRole).toString(), "The very first byte");
    // rest begins at 3 + 16 = 19 and takes 1000 * 4 bytes, so it ends at 4019, inside the 4096
    // bytes of the file.
    EXPECT_EQ(text(row(3, StructureModel::VALUE_COLUMN)), "1000 items");
    const std::vector<std::uint8_t> bytes = folder.readFile("state/tav/state");
    // The whole file is compared, so a further line written to the state would fail here too.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Structure = 1\n");

    pressF8();
    ASSERT_TRUE(processEventsUntil([this] { return !dock()->isVisible(); }));
    EXPECT_TRUE(processEventsUntil([this] { return window->width() == 400; }))
        << "hidden, it gives the width back";
}

TEST_F(StructureDockTest, ThePanelTakesATabBesideTheInspector) {
    // The inspector has to be open first, so that the panel finds a dock to share its place with.
    QTest::keyClick(window.get(), Qt::Key_F9);
    pressF8();
    ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    EXPECT_TRUE(window->tabifiedDockWidgets(window->inspectorDock()).contains(dock()));
}

TEST_F(StructureDockTest, AClickSelectsTheFieldsBytesInThePane) {
    pressF8();
    ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    // first and word take 1 + 2 bytes, so block starts at 3.
    clickRow(row(2));
    EXPECT_EQ(state().upperPane.view().selection.start(), 3U);
    EXPECT_EQ(state().upperPane.view().selection.length(), 16U);
    // The rows of a branch are read when it opens.
    tree()->expand(row(2));
    ASSERT_EQ(tree()->model()->rowCount(row(2)), 2);
    // Field a starts where its block does, so only the length, 1 instead of 16, proves that the
    // second click changed the selection.
    clickRow(row(0, 0, row(2)));
    EXPECT_EQ(state().upperPane.view().selection.start(), 3U);
    EXPECT_EQ(state().upperPane.view().selection.length(), 1U);
}

TEST_F(StructureDockTest, AFieldThatFailsShowsItsReason) {
    pressF8();
    ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    tree()->expand(row(2));
    // magic follows the one byte of a, so it lies at 3 + 1 = 4, where the counting bytes hold 04
    // and not AA.
    const QModelIndex magic = row(1, StructureModel::VALUE_COLUMN, row(2));
    EXPECT_EQ(text(magic), "contents mismatch: expected AA, read 04");
    EXPECT_EQ(magic.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0xB0, 0x00, 0x20));
    // Rows inside the block are tinted apart from those of the top level.
    tree()->setFocus();
    const QImage image = tree()->viewport()->grab().toImage();
    // Both rows are fields of one byte, so their size cells show the same text and a difference in
    // colour comes from the row's background.
    const QRect top = tree()->visualRect(row(0, StructureModel::SIZE_COLUMN));
    const QRect inside = tree()->visualRect(row(0, StructureModel::SIZE_COLUMN, row(2)));
    EXPECT_NE(image.pixelColor(top.right() - 2, top.center().y()),
              image.pixelColor(inside.right() - 2, inside.center().y()));
}

TEST_F(StructureDockTest, AValueTypedIntoAFieldIsOnePatchAndTheTreeReadsIt) {
    std::vector<MessageRequest> messages;
    // Takes the place of the message box: it notes what would be said and answers Ok, so a refused
    // value does not leave the test waiting for a user.
    window->setMessageResponder([&messages](const MessageRequest& message) {
        messages.push_back(message);
        return MessageAnswer::Ok;
    });
    pressF8();
    ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    const QModelIndex value = row(1, StructureModel::VALUE_COLUMN);
    tree()->setCurrentIndex(value);
    tree()->edit(value);
    // An open editor takes the focus, which is how the test gets hold of it; null means that the
    // cell did not go into editing.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // The editor starts with the plain number, without the hexadecimal form the cell shows in
    // brackets.
    EXPECT_EQ(editor->text(), "513");
    editor->selectAll();
    QTest::keyClicks(editor, "0x1234");
    QTest::keyClick(editor, Qt::Key_Return);
    // Little-endian, 0x1234 puts 34 at address 1 and 12 at address 2. Both bytes belong to one
    // patch, hence the count of 1 below.
    ASSERT_TRUE(processEventsUntil([this] { return byteAt(state().upperPane, 1) == 0x34; }));
    EXPECT_EQ(byteAt(state().upperPane, 2), 0x12);
    EXPECT_EQ(state().upperPane.patches().count(), 1U);
    ASSERT_TRUE(
        processEventsUntil([this] { return text(row(1, StructureModel::VALUE_COLUMN)) == "4660 (0x1234)"; }));
    // A value the type cannot take writes nothing.
    const QModelIndex first = row(0, StructureModel::VALUE_COLUMN);
    tree()->setCurrentIndex(first);
    tree()->edit(first);
    // Return closed the first editor, so the old pointer must not be used again.
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "300");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&messages] { return !messages.empty(); }));
    // The definition calls the type u1, but the message uses the inspector's name for it, u8.
    EXPECT_EQ(
        messages[0].text,
        "The value does not fit u8: it takes a whole number from 0 to 255, or 0x and at most 2 hex digits.");
    EXPECT_EQ(state().upperPane.patches().count(), 1U);
    EXPECT_EQ(byteAt(state().upperPane, 0), 0x00);
}

TEST_F(StructureDockTest, ThePaneTintsTheBytesOfTheFieldsShownByTheirDepth) {
    pressF8();
    ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    // Nothing selected near them: the selection is at the last byte.
    state().upperPane.view().setSelection(UPPER_SIZE - 1, 1);
    // Each call paints the pane afresh, so the colour belongs to the state at the time of the call
    // and not to an earlier picture.
    const auto colourAt = [this](Address address) {
        const QImage image = upper()->grab().toImage();
        // A corner of the byte's cell, away from its digits.
        const QPoint point = upper()->pointOf(address, true) - QPoint(0, upper()->rowHeight() / 2 - 1);
        return image.pixelColor(point);
    };
    // One shade for each field of the top level: first, word, block and rest.
    EXPECT_THAT(upper()->fieldShades(), ::testing::SizeIs(4));
    const QColor topLevel = colourAt(1);
    // Opened, the block adds its field a (its magic failed: no tint).
    tree()->expand(row(2));
    ASSERT_TRUE(processEventsUntil([this] { return upper()->fieldShades().size() == 5; }));
    // Address 3 lies in both block and its field a; the deeper field has to decide the colour.
    const QColor inside = colourAt(3);
    EXPECT_NE(inside, topLevel) << "a field of the block is tinted apart from one of the top level";
    EXPECT_TRUE(lower()->fieldShades().empty());

    dock()->colourBox()->setChecked(false);
    ASSERT_TRUE(processEventsUntil([this] { return upper()->fieldShades().empty(); }));
    // Empty shades alone would not show that the pane was painted without them, so the colour of
    // byte 1 is compared as well.
    EXPECT_NE(colourAt(1), topLevel);
}

TEST_F(StructureDockTest, WithoutADefinitionThatFitsThePanelSaysHowToPickOne) {
    // Undoes what SetUp set, so the panel opens with no definition chosen.
    state().structureFormat.clear();
    pressF8();
    ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    EXPECT_TRUE(dock()->messageLabel()->isVisible());
    EXPECT_EQ(dock()->messageLabel()->text(),
              "No format definition fits this data. File > Open Format... picks one.");
}

} // namespace
} // namespace tav::test
