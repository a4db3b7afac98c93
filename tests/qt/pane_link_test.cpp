// Comparing two files in the window: with the differences shown and View >
// Link Panes on, the panes scroll together by address; the difference
// search brings both panes to a difference; a second file shows both panes.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace tav::test {
namespace {

using PaneLinkTest = WindowTest;

void turnWheelDown(PaneWidget* pane) {
    const QPointF at(20, 20);
    QWheelEvent down(at, pane->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(pane, &down);
}

// The wheel over either pane moves both while linked; with Link Panes or
// the differences off it moves only the pane under it.
TEST_F(PaneLinkTest, TheWheelScrollsBothPanesWhileTheyAreLinked) {
    const auto oneTurn = static_cast<Address>(QApplication::wheelScrollLines()) * state().panes.bytesPerRow;
    state().settings.showDiffs = 1;
    ASSERT_TRUE(state().linkPanes) << "on until turned off";
    turnWheelDown(upper());
    EXPECT_EQ(state().upperPane.view().topAddress, oneTurn);
    EXPECT_EQ(state().lowerPane.view().topAddress, oneTurn);
    turnWheelDown(lower());
    EXPECT_EQ(state().lowerPane.view().topAddress, 2 * oneTurn);
    EXPECT_EQ(state().upperPane.view().topAddress, 2 * oneTurn) << "the lower pane leads as well";

    struct Case {
        const char* name;
        Command command;
    };
    for (const Case& off :
         {Case{"Link Panes off", Command::LinkPanes}, Case{"differences off", Command::ShowDifferences}}) {
        SCOPED_TRACE(off.name);
        state().upperPane.setTop(0);
        state().lowerPane.setTop(0);
        window->runCommand(off.command);
        turnWheelDown(upper());
        EXPECT_EQ(state().upperPane.view().topAddress, oneTurn);
        EXPECT_EQ(state().lowerPane.view().topAddress, 0U);
        window->runCommand(off.command);
    }
}

// Keys move the other pane with the active one, and the difference search
// moves both panes to the difference, linked or not.
TEST_F(PaneLinkTest, KeysAndTheDifferenceSearchMoveBothPanes) {
    state().settings.showDiffs = 1;
    upper()->setFocus();
    ASSERT_TRUE(processEventsUntil([this] { return upper()->hasFocus(); }));
    const Size rows = upper()->wholeRowsInView();
    const Size perRow = state().panes.bytesPerRow;
    pressKeys(upper(), Qt::Key_PageDown);
    pressKeys(upper(), Qt::Key_PageDown);
    ASSERT_GT(state().upperPane.view().topAddress, 0U);
    EXPECT_EQ(state().lowerPane.view().topAddress, state().upperPane.view().topAddress);
    EXPECT_LE(state().upperPane.view().topAddress, 2 * rows * perRow);

    window->runCommand(Command::LinkPanes);
    ASSERT_FALSE(state().linkPanes);
    state().upperPane.view().setSelection(0, 1);
    state().upperPane.setTop(0x800);
    state().lowerPane.setTop(0x400);
    pressKeys(upper(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(DIFFERING_ADDRESS, 1));
    const Address row = DIFFERING_ADDRESS - DIFFERING_ADDRESS % perRow;
    EXPECT_EQ(state().upperPane.view().topAddress, row);
    EXPECT_EQ(state().lowerPane.view().topAddress, row);
}

// The difference search stops once per run of differing bytes: at a run's
// first byte going down (Ctrl+D), at its last going up (Ctrl+Shift+D, or
// Shift+F3 with DIFFERENCE in the input box), both panes at its row. The
// panes differ at 0x31, at 0x50 to 0x53 and from 4000 on, where the lower
// file ends.
TEST_F(PaneLinkTest, TheDifferenceSearchStopsOncePerRunEitherWay) {
    const std::vector<Byte> run{0xA0, 0xA1, 0xA2, 0xA3};
    ASSERT_TRUE(state().lowerPane.addPatch(0x50, run.size(), run.data()));
    window->runCommand(Command::LinkPanes);
    ASSERT_FALSE(state().linkPanes) << "the panes move together even unlinked";
    state().upperPane.view().setSelection(0x10, 1);
    upper()->setFocus();
    ASSERT_TRUE(processEventsUntil([this] { return upper()->hasFocus(); }));
    const Size perRow = state().panes.bytesPerRow;
    struct Step {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Address stop;
    };
    const Step steps[] = {
        {"down to the lone byte", Qt::Key_D, Qt::ControlModifier, DIFFERING_ADDRESS},
        {"down to the run's first byte", Qt::Key_D, Qt::ControlModifier, 0x50},
        {"down past the run, to the lower file's end", Qt::Key_D, Qt::ControlModifier, LOWER_SIZE},
        {"up to the run's last byte", Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, 0x53},
        {"up to the lone byte", Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, DIFFERING_ADDRESS},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        state().lowerPane.setTop(0);
        pressKeys(upper(), step.key, step.modifiers);
        EXPECT_EQ(state().upperPane.view().selection, Selection::of(step.stop, 1));
        EXPECT_EQ(state().upperPane.view().topAddress, step.stop - step.stop % perRow);
        EXPECT_EQ(state().lowerPane.view().topAddress, step.stop - step.stop % perRow);
    }
    window->setInputEditText(u"DIFFERENCE");
    state().upperPane.view().setSelection(0x60, 1);
    pressKeys(upper(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x53, 1));
    pressKeys(upper(), Qt::Key_F3);
    EXPECT_EQ(state().upperPane.view().selection, Selection::of(LOWER_SIZE, 1));
}

// The state file keeps Link Panes off from one run to the next.
TEST_F(PaneLinkTest, LinkPanesOffIsRememberedInTheStateFile) {
    window->runCommand(Command::LinkPanes);
    window->shutdown();
    window.reset();
    window = std::make_unique<MainWindow>(std::vector<std::string>{}, places);
    EXPECT_FALSE(window->state().linkPanes);
}

// Without a settings file the window starts with one pane; two files on the
// command line show both at once, and so does a file dropped on the lower pane.
TEST(SecondFileTest, ASecondFileShowsBothPanes) {
    TemporaryFolder folder;
    const std::string first = folder.writeFile("first.bin", std::vector<std::uint8_t>(64, 1));
    const std::string second = folder.writeFile("second.bin", std::vector<std::uint8_t>(64, 2));
    const auto lowerShows = [](const MainWindow& window) {
        const QWidget* lower = window.paneWidget(PaneSlot::Lower);
        return lower->isVisible() && lower->height() > 0;
    };
    {
        MainWindow window({first, second}, placesIn(folder));
        window.show();
        ASSERT_TRUE(processEventsUntil([&window] { return window.isVisible(); }));
        EXPECT_EQ(window.state().settings.viewMode, 0);
        EXPECT_TRUE(lowerShows(window));
        window.shutdown();
    }
    TemporaryFolder other;
    MainWindow window({first}, placesIn(other));
    window.show();
    ASSERT_TRUE(processEventsUntil([&window] { return window.isVisible(); }));
    ASSERT_EQ(window.state().settings.viewMode, 1);
    EXPECT_FALSE(lowerShows(window));
    window.openDroppedFile(window.state().lowerPane, second);
    EXPECT_EQ(window.state().settings.viewMode, 0);
    EXPECT_TRUE(lowerShows(window));
    window.shutdown();
}

} // namespace
} // namespace tav::test
