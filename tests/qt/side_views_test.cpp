// The views View switches beside the panes, in the real window: the map
// strip's bands for zeros and text, a click on it moving the view, an edit
// recoloured, a hidden map idle; the Selection panel's digests of known
// bytes and a long selection measured on Compute; Copy As on the desktop's
// clipboard; the Disassembly panel's instructions and a click selecting one.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"
#include "commands/named_bookmarks.h"
#include "window/qt/bookmarks_dialog.h"
#include "commands/pane_operations.h"
#include "window/qt/disassembly_dock.h"
#include "window/qt/map_strip.h"
#include "window/qt/selection_dock.h"
#include "window/qt/side_views.h"
#include "commands/status.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include <cstdlib>

namespace tav::test {
namespace {

constexpr Size HALF = Size{64} << 10;

class SideViewsTest : public WindowTest {
protected:
    // Opens a file of the bytes in the upper pane, as File > Open does.
    void openInUpper(const std::vector<std::uint8_t>& bytes) {
        const std::string path = folder.writeFile("opened.bin", bytes);
        state().activePane = &state().upperPane;
        ASSERT_TRUE(openFileInActivePane(state(), *window, path));
        refreshStatus(state(), *window);
    }
    [[nodiscard]] MapStrip* strip() const { return window->sideViews().map(PaneSlot::Upper); }
    // The strip as it shows now, sampled in the middle of its width.
    [[nodiscard]] QColor stripColourAt(double share) const {
        const QImage image = strip()->grab().toImage();
        return image.pixelColor(image.width() / 2, static_cast<int>(share * image.height()));
    }
    [[nodiscard]] bool mapComplete() const { return strip()->map().complete(); }
    [[nodiscard]] std::string stateFileText() const {
        const std::vector<std::uint8_t> bytes = folder.readFile("state/tav/state");
        return {bytes.begin(), bytes.end()};
    }
};

std::vector<std::uint8_t> zerosThenText() {
    std::vector<std::uint8_t> bytes(HALF, 0);
    const std::string line = "Text for the map, line after line.\n";
    while (bytes.size() < 2 * HALF) {
        bytes.push_back(static_cast<std::uint8_t>(line[bytes.size() % line.size()]));
    }
    return bytes;
}

TEST_F(SideViewsTest, TheMapShowsZerosAndTextApartAndAClickMovesTheView) {
    openInUpper(zerosThenText());
    const int paneWidth = upper()->width();
    window->runCommand(Command::Map);
    ASSERT_TRUE(processEventsUntil([this] { return strip()->isVisible() && mapComplete(); }));
    processEventsUntil([this] { return strip()->map().measuredCount() == 2; });
    EXPECT_EQ(strip()->map().blockCount(), 2u);
    EXPECT_EQ(stateFileText(), "map = 1\n");
    EXPECT_EQ(strip()->geometry().left(), upper()->QWidget::geometry().right() + 1) << "at the pane's right";
    EXPECT_EQ(upper()->width() + MapStrip::STRIP_WIDTH, paneWidth);

    const QColor zeros = stripColourAt(0.3);
    EXPECT_EQ(zeros, QColor(0, 0, 0)) << "zero-filled bytes are black";
    const QColor text = stripColourAt(0.9);
    EXPECT_GT(text.blue(), text.red() + 60) << "text is blue";
    EXPECT_GT(text.blue(), text.green() + 30);

    // A click three quarters down shows the text half.
    clickMouse(strip(), QPoint(strip()->width() / 2, strip()->height() * 3 / 4));
    EXPECT_GE(state().upperPane.view().topAddress, HALF / 2);
    EXPECT_LT(state().upperPane.view().topAddress, 2 * HALF);
    EXPECT_EQ(state().upperPane.view().selection.start(), 0u) << "the view moves, not the selection";

    // The text overwritten with zeros: its block is measured again.
    const Byte zero = 0;
    ASSERT_TRUE(state().upperPane.addFill(HALF, HALF, &zero, 1));
    refreshStatus(state(), *window);
    // (Sampled below the view's frame, which the click moved to 3/4.)
    EXPECT_TRUE(processEventsUntil([this] { return stripColourAt(0.9) == QColor(0, 0, 0); }));

    window->runCommand(Command::Map);
    EXPECT_TRUE(processEventsUntil([this] { return !strip()->isVisible(); }));
    EXPECT_FALSE(strip()->map().running()) << "a hidden map reads nothing";
    EXPECT_EQ(upper()->width(), paneWidth) << "the pane takes its room back";
}

TEST_F(SideViewsTest, TheSelectionPanelShowsTheDigestsOfTheSelection) {
    // The upper pane counts 00 01 02 ...: 0x61 to 0x63 are "abc".
    state().upperPane.view().setSelection(0x61, 3);
    window->runCommand(Command::SelectionPanel);
    SelectionDock* dock = window->sideViews().selectionDock();
    ASSERT_TRUE(processEventsUntil([dock] { return dock->isVisible(); }));
    QTableWidget* table = dock->table();
    // The digests of "abc" the algorithms' standards and tools give.
    const std::vector<std::pair<QString, QString>> expected{
        {"Length", "3 (0x3)"},
        {"MD5", "900150983cd24fb0d6963f7d28e17f72"},
        {"SHA-1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SHA-256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"CRC-32", "352441c2"},
        {"xxHash64", "44bc2cf5ad770999"},
        {"Entropy", "1.585 bits per byte"},
    };
    for (const auto& [name, value] : expected) {
        const auto found = table->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        EXPECT_EQ(table->item(found.front()->row(), 1)->text(), value) << name.toStdString();
    }
    EXPECT_EQ(dock->chart()->counts()['a'], 1u);
    EXPECT_EQ(dock->chart()->counts()['d'], 0u);

    // A double click copies the value.
    const int md5Row = table->findItems("MD5", Qt::MatchExactly).front()->row();
    emit table->cellDoubleClicked(md5Row, 1);
    EXPECT_EQ(QApplication::clipboard()->text(), "900150983cd24fb0d6963f7d28e17f72");

    // The selection moves on: the panel follows.
    clickMouse(upper(), upper()->pointOf(0x10, true));
    EXPECT_TRUE(processEventsUntil([table] { return table->item(0, 1)->text() == "1 (0x1)"; }));
    EXPECT_EQ(stateFileText(), "selection panel = 1\n");
}

TEST_F(SideViewsTest, ALongSelectionIsHashedWhenComputeIsPressed) {
    const std::vector<std::uint8_t> bytes(SelectionDock::AT_ONCE + 1, 'a');
    openInUpper(bytes);
    state().upperPane.view().setSelection(0, bytes.size());
    window->runCommand(Command::SelectionPanel);
    SelectionDock* dock = window->sideViews().selectionDock();
    ASSERT_TRUE(processEventsUntil([dock] { return dock->isVisible(); }));
    EXPECT_TRUE(dock->computeButton()->isVisible());
    EXPECT_EQ(dock->table()->item(1, 1)->text(), "(press Compute)");
    dock->computeButton()->click();
    EXPECT_TRUE(processEventsUntil(
        [dock] { return dock->table()->item(8, 1)->text() == "0.000 bits per byte"; }, 10000));
    EXPECT_EQ(dock->chart()->counts()['a'], bytes.size());
}

TEST_F(SideViewsTest, CopyAsPutsTheSelectionOnTheClipboardAsSourceText) {
    state().upperPane.view().setSelection(0x61, 3);
    window->runCommand(Command::CopyAsC);
    EXPECT_EQ(QApplication::clipboard()->text(), "unsigned char data[3] = {\n    0x61, 0x62, 0x63\n};\n");
    window->runCommand(Command::CopyAsPython);
    EXPECT_EQ(QApplication::clipboard()->text(), "b\"abc\"");
}

TEST_F(SideViewsTest, TheDisassemblyPanelListsInstructionsAndAClickSelectsOne) {
    openInUpper({0x55, 0x48, 0x89, 0xE5, 0xC3});
    state().upperPane.view().setSelection(0, 1);
    window->runCommand(Command::DisassemblyPanel);
    DisassemblyDock* dock = window->sideViews().disassemblyDock();
    ASSERT_TRUE(processEventsUntil([dock] { return dock->isVisible(); }));
    dock->architectureBox()->setCurrentIndex(1); // x86-64
    QTableWidget* table = dock->table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 2)->text(), "push rbp");
    EXPECT_EQ(table->item(1, 1)->text(), "48 89 E5");
    EXPECT_EQ(table->item(1, 2)->text(), "mov rbp, rsp");
    EXPECT_EQ(table->item(2, 0)->text(), "4");

    // A click selects the instruction's bytes; the listing stays.
    emit table->cellClicked(1, 0);
    EXPECT_EQ(state().upperPane.view().selection.start(), 1u);
    EXPECT_EQ(state().upperPane.view().selection.length(), 3u);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->currentRow(), 1);
}

// Once bytes moved, the patches lie beneath the layout at other addresses
// than the ones shown: their ticks still stand where the bytes show.
TEST_F(SideViewsTest, PatchTicksStandWhereTheEditedBytesShowAfterAMove) {
    openInUpper(zerosThenText());
    window->runCommand(Command::Map);
    ASSERT_TRUE(processEventsUntil([this] { return strip()->isVisible() && mapComplete(); }));
    BufferPane& pane = state().upperPane;
    // The zeros go: the text is all that is left, the file's second half.
    ASSERT_TRUE(pane.deleteBytes(0, HALF));
    const Byte written = 0x21;
    ASSERT_TRUE(pane.addPatch(HALF / 4, 1, &written)); // the file's byte HALF + HALF / 4
    const std::vector<Byte> inserted(16, 0x22);
    ASSERT_TRUE(pane.insertBytes(HALF / 2, inserted.size(), inserted.data()));
    refreshStatus(state(), *window);
    ASSERT_TRUE(processEventsUntil([this] { return mapComplete(); }));

    const QColor patchColour(0xFF, 0xD8, 0x00);
    const QImage image = strip()->grab().toImage();
    const int quarter = strip()->yOfAddress(HALF / 4);
    const int middle = strip()->yOfAddress(HALF / 2);
    EXPECT_LE(std::abs(quarter - image.height() / 4), 1);
    EXPECT_LE(std::abs(middle - image.height() / 2), 1);
    EXPECT_EQ(image.pixelColor(2, quarter), patchColour) << "the written byte";
    EXPECT_EQ(image.pixelColor(2, middle), patchColour) << "the inserted bytes";
    // No tick where nothing was edited (the bottom, where the layers'
    // addresses would fall).
    for (int y = 0; y < image.height(); ++y) {
        if (std::abs(y - quarter) > 1 && std::abs(y - middle) > 1) {
            EXPECT_NE(image.pixelColor(2, y), patchColour) << "row " << y;
        }
    }
}

TEST_F(SideViewsTest, NamedBookmarksAreListedEditedAndTickedOnTheMap) {
    openInUpper(zerosThenText());
    state().upperPane.view().setSelection(HALF + HALF / 2, 4);
    ASSERT_TRUE(addNamedBookmark(state(), *window, "Table"));
    const std::unique_ptr<QMenu> menu(window->createContextMenu());
    auto* named = menu->findChild<QMenu*>(QStringLiteral("namedBookmarks"));
    ASSERT_NE(named, nullptr);
    QStringList texts;
    for (const QAction* action : named->actions()) {
        texts.push_back(action->text());
    }
    EXPECT_EQ(texts, (QStringList{"&Add...", "", "Table  0001:8000 [4]", "", "&Edit..."}));

    BookmarksDialog dialog(state(), state().upperPane, window.get());
    dialog.table()->setCurrentCell(0, 0);
    dialog.recolourCurrent(0x00FF00);
    EXPECT_EQ(state().namedBookmarks(state().upperPane)[0].colour, 0x00FF00u);

    window->runCommand(Command::Map);
    ASSERT_TRUE(processEventsUntil([this] { return strip()->isVisible() && mapComplete(); }));
    const QImage image = strip()->grab().toImage();
    const int y = strip()->yOfAddress(HALF + HALF / 2);
    EXPECT_EQ(image.pixelColor(image.width() - 2, y), QColor(0, 0xFF, 0))
        << "ticked in its colour at the right";

    dialog.removeCurrent();
    EXPECT_TRUE(state().namedBookmarks(state().upperPane).empty());
}

} // namespace
} // namespace tav::test
