// Aligned panes in the window: View > Align Panes pairs two real files of
// which the lower one has a stretch inserted and one changed; the rows that
// hold the same bytes face each other, the upper pane shows a band in the
// differences colour where only the lower one has bytes, the differences
// panel lists both and a click on a row shows it; Take Upper and Take Lower
// copy across (overwriting, deleting, inserting), Undo takes it back,
// Unalign ends it all.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"
#include "window/qt/differences_dock.h"
#include "window/qt/side_views.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <gmock/gmock.h>

#include <random>

namespace tav::test {
namespace {

constexpr Address INSERTED_AT = 0x400;
constexpr Size INSERTED = 48;
// In the upper file; the lower one has it INSERTED bytes further on.
constexpr Address CHANGED_AT = 0x1000;
constexpr Size CHANGED = 16;
const QColor DIFFERS_BACKGROUND(0xFF, 0xFF, 0xD0);

class AlignedPanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::mt19937 random(27);
        upperBytes.resize(0x2000);
        for (Byte& byte : upperBytes) {
            byte = static_cast<Byte>(random());
        }
        lowerBytes = upperBytes;
        for (Address at = CHANGED_AT; at < CHANGED_AT + CHANGED; ++at) {
            lowerBytes[at] = static_cast<Byte>(~lowerBytes[at]);
        }
        std::vector<Byte> inserted(INSERTED);
        for (Size i = 0; i < INSERTED; ++i) {
            inserted[i] = static_cast<Byte>(0xA0 + i);
        }
        lowerBytes.insert(lowerBytes.begin() + INSERTED_AT, inserted.begin(), inserted.end());
        openWindow();
    }
    // A window on upperBytes and lowerBytes, written out anew.
    void openWindow() {
        if (window) {
            window->shutdown();
            window.reset();
        }
        window =
            std::make_unique<MainWindow>(std::vector<std::string>{folder.writeFile("old.bin", upperBytes),
                                                                  folder.writeFile("new.bin", lowerBytes)},
                                         placesIn(folder));
        window->setMessageResponder([this](const MessageRequest& request) {
            messages.push_back(request.text + " " + request.detail);
            return MessageAnswer::No;
        });
        window->show();
        ASSERT_TRUE(processEventsUntil([this] { return window->isVisible(); }));
        paint();
    }
    void TearDown() override {
        window->shutdown();
        window.reset();
    }
    void paint() {
        QCoreApplication::processEvents();
        static_cast<void>(upper()->grab());
        static_cast<void>(lower()->grab());
    }
    [[nodiscard]] PaneWidget* upper() const { return window->paneWidget(PaneSlot::Upper); }
    [[nodiscard]] PaneWidget* lower() const { return window->paneWidget(PaneSlot::Lower); }
    [[nodiscard]] AppState& state() const { return window->state(); }
    [[nodiscard]] DifferencesDock* panel() const { return window->sideViews().differencesDock(); }
    void clickPanelRow(int row) {
        QTableWidget* table = panel()->table();
        const QRect cell = table->visualItemRect(table->item(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        paint();
    }
    // The background of the space right of the hex digits of the byte in
    // column at the row whose middle is y (pane coordinates).
    [[nodiscard]] static QColor backgroundAt(PaneWidget* pane, int column, int y) {
        const PaneGeometry& geometry = pane->geometry();
        const int cell = geometry.metrics.cellRect.width;
        const int x = geometry.metrics.hexColumnX + column * 3 * cell + 2 * cell + cell / 2;
        return pane->grab().toImage().pixelColor(QPoint(pane->rowsOrigin().x() + x, y));
    }
    [[nodiscard]] static int firstRowMiddle(PaneWidget* pane) {
        return pane->rowsOrigin().y() + pane->rowHeight() / 2;
    }

    TemporaryFolder folder;
    std::vector<Byte> upperBytes;
    std::vector<Byte> lowerBytes;
    std::unique_ptr<MainWindow> window;
    std::vector<std::string> messages;
};

TEST_F(AlignedPanesTest, AlignedRowsFaceEachOtherWithABandWhereOnlyOneSideHasBytes) {
    ASSERT_EQ(state().settings.viewMode, 0) << "two files show both panes";
    window->runCommand(Command::AlignPanes);
    ASSERT_TRUE(state().alignment);
    const std::vector<AlignedDifference> expected{
        {DifferenceKind::Inserted, INSERTED_AT, 0, INSERTED_AT, INSERTED},
        {DifferenceKind::Changed, CHANGED_AT, CHANGED, CHANGED_AT + INSERTED, CHANGED},
    };
    EXPECT_EQ(state().alignment->alignment.differences, expected);

    // The panel came with the alignment and lists both, in hex.
    ASSERT_TRUE(state().differencesPanelShown);
    QTableWidget* table = panel()->table();
    ASSERT_EQ(table->rowCount(), 2);
    QStringList first;
    for (int column = 0; column < 5; ++column) {
        first << table->item(0, column)->text();
    }
    EXPECT_EQ(first, (QStringList{"inserted", "400", "0", "400", "30"}));

    // A click on the insertion brings it to the top of both panes: the lower
    // pane shows its first inserted byte, the upper one the band over as
    // many rows, and below them the rows with the same bytes face each other.
    clickPanelRow(0);
    EXPECT_EQ(state().lowerPane.view().selection, Selection::of(INSERTED_AT, INSERTED));
    EXPECT_EQ(lower()->pointOf(INSERTED_AT, true).y() / lower()->rowHeight(), 0) << "on the first row";
    EXPECT_EQ(backgroundAt(upper(), 0, firstRowMiddle(upper())), DIFFERS_BACKGROUND);
    const int facing = upper()->pointOf(INSERTED_AT, true).y();
    EXPECT_EQ(facing, lower()->pointOf(INSERTED_AT + INSERTED, true).y());
    EXPECT_GT(facing, upper()->rowHeight()) << "below the band";
    EXPECT_EQ(backgroundAt(upper(), 1, facing), QColor(0xFF, 0xFF, 0xFF)) << "the same bytes are plain";
    // The offset columns keep each file's own offsets: the rows that face
    // each other start at 0x400 above and 0x430 below.
    EXPECT_EQ(state().upperPane.view().topAddress, INSERTED_AT);
    EXPECT_EQ(state().lowerPane.view().topAddress, INSERTED_AT);

    // A click on the band selects nothing; the wheel over the lower pane
    // scrolls both, the facing rows staying face to face.
    const Selection before = state().upperPane.view().selection;
    clickMouse(upper(), QPoint(upper()->width() / 3, firstRowMiddle(upper())));
    EXPECT_EQ(state().upperPane.view().selection, before);
    const QPointF at(20, 20);
    QWheelEvent down(at, lower()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(lower(), &down);
    paint();
    EXPECT_GT(state().panes.facingTop, 0U);
    EXPECT_EQ(upper()->pointOf(INSERTED_AT + 0x40, true).y(),
              lower()->pointOf(INSERTED_AT + INSERTED + 0x40, true).y());

    // Unalign: each pane shows its own rows again, no band.
    window->runCommand(Command::Unalign);
    paint();
    EXPECT_FALSE(state().alignment);
    EXPECT_EQ(upper()->pointOf(state().upperPane.view().topAddress, true).y() / upper()->rowHeight(), 0);
    EXPECT_NE(backgroundAt(upper(), 0, firstRowMiddle(upper())), DIFFERS_BACKGROUND);
    EXPECT_EQ(panel()->table()->rowCount(), 0);
}

TEST_F(AlignedPanesTest, TakeUpperAndTakeLowerCopyAcrossAndUndoTakesItBack) {
    window->runCommand(Command::AlignPanes);
    ASSERT_EQ(panel()->table()->rowCount(), 2);
    const auto lowerAt = [this](Address from, Size count) {
        std::vector<Byte> bytes(count);
        EXPECT_EQ(state().lowerPane.read(from, count, bytes.data()), count);
        return bytes;
    };
    const std::vector<Byte> upperChanged(upperBytes.begin() + CHANGED_AT,
                                         upperBytes.begin() + CHANGED_AT + CHANGED);
    const std::vector<Byte> lowerChanged(lowerBytes.begin() + CHANGED_AT + INSERTED,
                                         lowerBytes.begin() + CHANGED_AT + INSERTED + CHANGED);
    ASSERT_NE(upperChanged, lowerChanged);

    clickPanelRow(1);
    QTest::mouseClick(panel()->takeUpperButton(), Qt::LeftButton);
    EXPECT_EQ(lowerAt(CHANGED_AT + INSERTED, CHANGED), upperChanged);
    EXPECT_FALSE(state().upperPane.hasPatches()) << "Take Upper changes only the lower pane";
    ASSERT_EQ(state().alignment->alignment.differences.size(), 1U) << "the changed stretch agrees now";
    EXPECT_EQ(panel()->table()->rowCount(), 1);
    EXPECT_TRUE(panel()->alignButton()->isHidden()) << "the alignment is up to date";

    // The pane that took the bytes is the active one: Undo there takes the
    // copy back; the alignment is stale and the panel offers to align again.
    EXPECT_EQ(state().activePane, &state().lowerPane);
    window->runCommand(Command::Undo);
    EXPECT_EQ(lowerAt(CHANGED_AT + INSERTED, CHANGED), lowerChanged);
    paint();
    EXPECT_TRUE(panel()->note()->text().startsWith("The panes have changed since they were aligned."));
    EXPECT_FALSE(panel()->alignButton()->isHidden());
    EXPECT_FALSE(panel()->takeUpperButton()->isEnabled());
    QTest::mouseClick(panel()->alignButton(), Qt::LeftButton);
    EXPECT_EQ(panel()->table()->rowCount(), 2);

    // The insertion has no upper bytes: Take Upper deletes the lower
    // pane's, and the changed stretch after it moves down with the bytes.
    clickPanelRow(0);
    QTest::mouseClick(panel()->takeUpperButton(), Qt::LeftButton);
    EXPECT_EQ(state().lowerPane.size, upperBytes.size());
    EXPECT_EQ(lowerAt(INSERTED_AT, 0x20),
              std::vector<Byte>(upperBytes.begin() + INSERTED_AT, upperBytes.begin() + INSERTED_AT + 0x20));
    const std::vector<AlignedDifference> left{
        {DifferenceKind::Changed, CHANGED_AT, CHANGED, CHANGED_AT, CHANGED}};
    EXPECT_EQ(state().alignment->alignment.differences, left);
    EXPECT_THAT(messages, ::testing::IsEmpty());
    // One Undo gives the lower file its bytes back.
    window->runCommand(Command::Undo);
    ASSERT_EQ(state().lowerPane.size, lowerBytes.size());
    EXPECT_EQ(lowerAt(0, lowerBytes.size()), lowerBytes);

    // Take Lower inserts the lower pane's bytes into the upper one.
    QTest::mouseClick(panel()->alignButton(), Qt::LeftButton);
    clickPanelRow(0);
    QTest::mouseClick(panel()->takeLowerButton(), Qt::LeftButton);
    ASSERT_EQ(state().upperPane.size, upperBytes.size() + INSERTED);
    std::vector<Byte> inserted(INSERTED);
    ASSERT_EQ(state().upperPane.read(INSERTED_AT, INSERTED, inserted.data()), INSERTED);
    EXPECT_EQ(inserted, std::vector<Byte>(lowerBytes.begin() + INSERTED_AT,
                                          lowerBytes.begin() + INSERTED_AT + INSERTED));
    ASSERT_EQ(state().alignment->alignment.differences.size(), 1U);
    EXPECT_EQ(state().alignment->alignment.differences[0].upper, CHANGED_AT + INSERTED);
}

// A stretch between agreements whose sides differ in length by more than
// the exact diff may insert and delete is one change, and its row says it
// was not compared exactly; the small change after it was.
TEST_F(AlignedPanesTest, AStretchTooLongToCompareExactlySaysSoInItsRow) {
    constexpr Address REPLACED_AT = 0x800;
    constexpr Size REPLACED = 0x100;
    constexpr Size REPLACEMENT = 600;
    lowerBytes = upperBytes;
    for (Address at = CHANGED_AT; at < CHANGED_AT + CHANGED; ++at) {
        lowerBytes[at] = static_cast<Byte>(~lowerBytes[at]);
    }
    std::mt19937 random(29);
    std::vector<Byte> replacement(REPLACEMENT);
    for (Byte& byte : replacement) {
        byte = static_cast<Byte>(random());
    }
    // Its ends differ from the bytes they replace, so the change starts and
    // ends where it was put.
    replacement.front() = static_cast<Byte>(~upperBytes[REPLACED_AT]);
    replacement.back() = static_cast<Byte>(~upperBytes[REPLACED_AT + REPLACED - 1]);
    lowerBytes.erase(lowerBytes.begin() + REPLACED_AT, lowerBytes.begin() + REPLACED_AT + REPLACED);
    lowerBytes.insert(lowerBytes.begin() + REPLACED_AT, replacement.begin(), replacement.end());
    openWindow();

    window->runCommand(Command::AlignPanes);
    ASSERT_TRUE(state().alignment);
    const std::vector<AlignedDifference> expected{
        {DifferenceKind::Changed, REPLACED_AT, REPLACED, REPLACED_AT, REPLACEMENT},
        {DifferenceKind::Changed, CHANGED_AT, CHANGED, CHANGED_AT + REPLACEMENT - REPLACED, CHANGED},
    };
    ASSERT_EQ(state().alignment->alignment.differences, expected);
    QTableWidget* table = panel()->table();
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 6);
    EXPECT_EQ(table->item(0, 5)->text(), "not compared exactly");
    EXPECT_EQ(table->item(1, 5)->text(), "") << "diffed byte by byte";
    EXPECT_THAT(panel()->note()->text().toStdString(), ::testing::HasSubstr("One was not compared exactly"));

    // Taken across, the rough one leaves the list and the note with it.
    clickPanelRow(0);
    QTest::mouseClick(panel()->takeUpperButton(), Qt::LeftButton);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 5)->text(), "");
    EXPECT_THAT(panel()->note()->text().toStdString(),
                ::testing::Not(::testing::HasSubstr("not compared exactly")));
}

// Aligning brings the list to the front of the panels tabbed with it,
// also when the window started with both and the other one in front.
TEST_F(AlignedPanesTest, AligningBringsTheDifferencesTabToTheFront) {
    folder.makeFolder("state/tav");
    folder.writeFile("state/tav/state", "results panel = 1\ndifferences panel = 1\n");
    openWindow();
    QTabBar* tabs = nullptr;
    int resultsTab = -1;
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        for (int index = 0; index < bar->count(); ++index) {
            if (bar->tabText(index) == "Results") {
                tabs = bar;
                resultsTab = index;
            }
        }
    }
    ASSERT_NE(tabs, nullptr) << "the two panels share one place, tabbed";
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(resultsTab).center());
    ASSERT_EQ(tabs->currentIndex(), resultsTab);

    window->runCommand(Command::AlignPanes);
    paint();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Differences");
    EXPECT_FALSE(panel()->visibleRegion().isEmpty());
}

// The keys of either pane move the facing rows with them: the caret stays
// in view and the rows that hold the same bytes keep facing each other.
TEST_F(AlignedPanesTest, TheKeysScrollBothAlignedPanes) {
    window->runCommand(Command::AlignPanes);
    clickPanelRow(0);
    clickMouse(lower(), lower()->pointOf(INSERTED_AT, true));
    ASSERT_TRUE(processEventsUntil([this] { return lower()->hasFocus(); }));
    for (int page = 0; page < 3; ++page) {
        pressKeys(lower(), Qt::Key_PageDown);
    }
    paint();
    const Address caret = state().lowerPane.view().selection.start();
    ASSERT_GT(caret, INSERTED_AT + INSERTED);
    const int caretY = lower()->pointOf(caret, true).y();
    EXPECT_GE(caretY, 0);
    EXPECT_LT(caretY, lower()->height()) << "the caret stays in view";
    EXPECT_EQ(upper()->pointOf(caret - INSERTED, true).y(), caretY) << "its bytes face the same bytes";
    pressKeys(lower(), Qt::Key_Home, Qt::ControlModifier);
    paint();
    EXPECT_EQ(state().panes.facingTop, 0U);
    EXPECT_EQ(upper()->pointOf(0, true).y(), lower()->pointOf(0, true).y());
}

// Another file in a pane ends the alignment: it described the file that was there.
TEST_F(AlignedPanesTest, AnotherFileInAPaneEndsTheAlignment) {
    window->runCommand(Command::AlignPanes);
    ASSERT_TRUE(state().alignment);
    window->openDroppedFile(state().lowerPane, folder.writeFile("other.bin", std::vector<Byte>(64, 7)));
    paint();
    EXPECT_FALSE(state().alignment);
    EXPECT_FALSE(state().panes.facing);
    EXPECT_EQ(panel()->table()->rowCount(), 0);
    EXPECT_NE(backgroundAt(upper(), 0, firstRowMiddle(upper())), DIFFERS_BACKGROUND);
}

} // namespace
} // namespace tav::test
