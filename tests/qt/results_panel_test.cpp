// Find All in the real window: the results panel docked beside the panes
// with a row per match, a click or Enter selecting the match, the heading
// honest about a stopped, capped or stale list and Run Again; the matches
// marked in the pane and ticked on the map in the state file's colour; F3
// stepping through the listed matches.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"
#include "window/qt/map_strip.h"
#include "window/qt/results_dock.h"
#include "window/qt/side_views.h"
#include "commands/status.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace tav::test {
namespace {

// The colour the test's state file names for the marks.
const QColor MARK(0x20, 0xC0, 0x40);
const QColor PLAIN(0xFF, 0xFF, 0xFF);

class ResultsPanelTest : public WindowTest {
protected:
    void SetUp() override {
        folder.makeFolder("state/tav");
        folder.writeFile("state/tav/state", "match colour = #20C040\n");
        WindowTest::SetUp();
    }
    [[nodiscard]] ResultsDock* dock() const { return window->sideViews().resultsDock(); }
    [[nodiscard]] QTableView* table() const { return dock()->table(); }
    [[nodiscard]] QString cell(int row, int column) const {
        return table()->model()->index(row, column).data().toString();
    }
    // Find All of input in the upper pane (00 01 ... FF, 16 times: "45 46"
    // begins at 0x45, 0x145, ... 0xF45), the panel showing.
    void findAllInUpper(const std::u16string& input) {
        window->activate(state().upperPane);
        window->setInputEditText(input);
        window->runCommand(Command::FindAll);
        ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    }
    void clickRow(int row) {
        const QRect rect = table()->visualRect(table()->model()->index(row, MatchTableModel::ADDRESS_COLUMN));
        clickMouse(table()->viewport(), rect.center());
    }
    // The background of address's hex (or character) cell in the upper pane
    // as painted now: the middle of the cell's bottom line, below every glyph.
    [[nodiscard]] QColor cellBackground(Address address, bool hex) {
        const QImage image = upper()->grab().toImage();
        const int rowHeight = upper()->rowHeight();
        const Size perRow = upper()->geometry().bytesPerRow;
        const auto row = static_cast<int>((address - state().upperPane.view().topAddress) / perRow);
        const int bottom = upper()->rowsOrigin().y() + row * rowHeight + rowHeight - 1;
        return image.pixelColor(upper()->pointOf(address, hex).x(), bottom);
    }
    [[nodiscard]] QColor hexBackground(Address address) { return cellBackground(address, true); }
    [[nodiscard]] QColor characterBackground(Address address) { return cellBackground(address, false); }
};

TEST_F(ResultsPanelTest, TheListShowsEveryMatchAndAClickOrEnterSelectsIt) {
    findAllInUpper(u"X\"45 46\"");
    EXPECT_TRUE(dock()->heading()->text().contains(QStringLiteral("16 matches")))
        << dock()->heading()->text().toStdString();
    EXPECT_EQ(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
    ASSERT_EQ(table()->model()->rowCount(), 16);
    EXPECT_EQ(cell(0, MatchTableModel::ADDRESS_COLUMN), QStringLiteral("0045"));
    EXPECT_EQ(cell(15, MatchTableModel::ADDRESS_COLUMN), QStringLiteral("0F45"));
    EXPECT_TRUE(table()->isColumnHidden(MatchTableModel::MAPPING_COLUMN)) << "a file has no mappings";
    EXPECT_EQ(cell(0, MatchTableModel::CONTEXT_COLUMN), QStringLiteral("42 43 44 45 46 47 48 49  BCDEFGHI"));

    clickRow(3);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x345, 2));
    EXPECT_EQ(state().activePane, &state().upperPane);

    // The keys move down two rows; Enter selects that match.
    table()->setFocus();
    QTest::keyClick(table(), Qt::Key_Down);
    QTest::keyClick(table(), Qt::Key_Down);
    QTest::keyClick(table(), Qt::Key_Return);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x545, 2));

    const std::vector<std::uint8_t> stateFile = folder.readFile("state/tav/state");
    EXPECT_NE(std::string(stateFile.begin(), stateFile.end()).find("results panel = 1"), std::string::npos);
    window->runCommand(Command::Results);
    EXPECT_FALSE(dock()->isVisible());
}

TEST_F(ResultsPanelTest, AnEditMakesTheListStaleAndRunAgainSearchesAfresh) {
    findAllInUpper(u"X\"45 46\"");
    EXPECT_FALSE(dock()->runAgainButton()->isVisible());
    const Byte zero = 0;
    ASSERT_TRUE(state().upperPane.addPatch(0x145, 1, &zero));
    refreshStatus(state(), *window);
    EXPECT_TRUE(dock()->heading()->text().contains(QStringLiteral("run again?")));
    ASSERT_TRUE(dock()->runAgainButton()->isVisible());
    dock()->runAgainButton()->click();
    EXPECT_TRUE(processEventsUntil([this] { return table()->model()->rowCount() == 15; }));
    EXPECT_TRUE(dock()->heading()->text().contains(QStringLiteral("15 matches")));
    EXPECT_FALSE(dock()->runAgainButton()->isVisible());
}

TEST_F(ResultsPanelTest, AStoppedOrCappedListSaysSoAndTheListFollowsTheActivePane) {
    findAllInUpper(u"X\"45 46\"");
    // A list as a run stopped at 7F00 past the kept rows' cap leaves it.
    MatchList& list = state().matches(state().upperPane);
    list.rows.clear();
    for (Address at = 0; at < MATCH_ROWS_KEPT; ++at) {
        list.rows.push_back(at);
    }
    list.count = 1'234'567;
    list.stopped = true;
    list.stoppedAt = 0x7F00;
    list.run = ++state().findAllRuns;
    window->showMatches(PaneSlot::Upper);
    EXPECT_TRUE(dock()->heading()->text().contains(
        QStringLiteral("1,000,000 of 1,234,567 matches shown, stopped at 7F00")))
        << dock()->heading()->text().toStdString();
    EXPECT_EQ(table()->model()->rowCount(), 1'000'000);
    table()->scrollToBottom();
    EXPECT_EQ(cell(999'999, MatchTableModel::ADDRESS_COLUMN), QStringLiteral("F423F"));

    // The lower pane has no list of its own.
    window->activate(state().lowerPane);
    refreshStatus(state(), *window);
    EXPECT_TRUE(dock()->heading()->text().contains(QStringLiteral("no Find All has run here yet")));
    EXPECT_EQ(table()->model()->rowCount(), 0);
}

TEST_F(ResultsPanelTest, MatchesAreMarkedInThePaneAndOnTheMapInTheStateFilesColour) {
    EXPECT_EQ(hexBackground(0x05).name(), PLAIN.name()) << "nothing marked before Find All";
    // With wildcards: 05 06, 15 16, 25 26, ... every 16 bytes.
    findAllInUpper(u"X\"?5 ?6\"");
    paintPanes();
    for (const Address marked : {Address{0x05}, Address{0x06}, Address{0x15}, Address{0x46}}) {
        SCOPED_TRACE(marked);
        EXPECT_EQ(hexBackground(marked).name(), MARK.name());
        EXPECT_EQ(characterBackground(marked).name(), MARK.name());
    }
    for (const Address plain : {Address{0x04}, Address{0x07}, Address{0x14}, Address{0x30}}) {
        SCOPED_TRACE(plain);
        EXPECT_EQ(hexBackground(plain).name(), PLAIN.name());
    }
    // A selected match shows selected (black) rather than marked; the
    // click scrolls its row to the top, as Find next does.
    clickRow(1);
    paintPanes();
    ASSERT_LE(state().upperPane.view().topAddress, Address{0x15});
    EXPECT_EQ(hexBackground(0x15).name(), QColor(0, 0, 0).name());
    EXPECT_EQ(hexBackground(0x25).name(), MARK.name());

    // The map ticks each match in the colour, left of the bookmarks' place.
    findAllInUpper(u"X\"45 46\"");
    window->runCommand(Command::Map);
    MapStrip* strip = window->sideViews().map(PaneSlot::Upper);
    ASSERT_TRUE(processEventsUntil([strip] { return strip->isVisible() && strip->map().complete(); }));
    const QImage map = strip->grab().toImage();
    const int tickX = MapStrip::MATCH_TICK_LEFT + MapStrip::MATCH_TICK_WIDTH / 2;
    EXPECT_EQ(map.pixelColor(tickX, strip->yOfAddress(0xE45)).name(), MARK.name());
    EXPECT_EQ(map.pixelColor(tickX, strip->yOfAddress(0xF45)).name(), MARK.name());
    EXPECT_NE(map.pixelColor(tickX, strip->yOfAddress(0xEC5)).name(), MARK.name()) << "between two matches";

    // Hiding the panel takes the marks and the ticks away.
    window->runCommand(Command::Results);
    paintPanes();
    EXPECT_EQ(hexBackground(0x45).name(), PLAIN.name());
    const QImage unticked = strip->grab().toImage();
    EXPECT_NE(unticked.pixelColor(tickX, strip->yOfAddress(0xF45)).name(), MARK.name());
}

TEST_F(ResultsPanelTest, F3AndShiftF3StepThroughTheListedMatches) {
    findAllInUpper(u"X\"45 46\"");
    state().upperPane.view().setSelection(0x300, 1);
    upper()->setFocus();
    pressKeys(upper(), Qt::Key_F3);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x345, 2));
    EXPECT_EQ(table()->currentIndex().row(), 3) << "the list marks the match stepped to";
    pressKeys(upper(), Qt::Key_F3, Qt::ShiftModifier);
    pressKeys(upper(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x145, 2));
    EXPECT_EQ(table()->currentIndex().row(), 1);
}

} // namespace
} // namespace tav::test
