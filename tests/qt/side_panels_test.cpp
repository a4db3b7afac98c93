// Every panel at the right docks the one way: shown beside another one it
// joins it as a tab at the panes' right, hidden it leaves the other, and
// the state file brings back each one that showed at the last exit.
#include "tests/qt/window_fixture.h"

#include "commands/commands.h"
#include "window/qt/differences_dock.h"
#include "window/qt/disassembly_dock.h"
#include "window/qt/inspector_dock.h"
#include "window/qt/results_dock.h"
#include "window/qt/scan_dock.h"
#include "window/qt/selection_dock.h"
#include "window/qt/side_views.h"
#include "window/qt/structure_dock.h"

#include <QDockWidget>

#include <QFile>

#include <string>

namespace tav::test {
namespace {

// Drives the seven right-hand panels through their commands and checks docking, tabs and the saved
// state. The table from panels() pairs a command with its state file line, and panelOf() turns
// that command into the live dock, so both tests loop over the same rows. The first test toggles
// panels beside the inspector; the second shows them all, reads the state file, then builds a
// second window from the same places.
struct PanelCase {
    const char* name;
    Command command;
    // The state file's line while it shows.
    const char* stateLine;
};

class SidePanelsTest : public WindowTest {
protected:
    // Looks the dock up in the current window at each call, so pointers got before the window is
    // replaced must not be kept. A command without a case gives nullptr, which the tests
    // dereference unchecked: a new row in panels() needs a case here too.
    [[nodiscard]] QDockWidget* panelOf(Command command) const {
        switch (command) {
        case Command::Inspector:
            return window->inspectorDock();
        case Command::Structure:
            return window->structureDock();
        case Command::SelectionPanel:
            return window->sideViews().selectionDock();
        case Command::DisassemblyPanel:
            return window->sideViews().disassemblyDock();
        case Command::Results:
            return window->sideViews().resultsDock();
        case Command::ScanPanel:
            return window->scanDock();
        case Command::DifferencesPanel:
            return window->sideViews().differencesDock();
        default:
            return nullptr;
        }
    }
    // The inspector comes first because the restart test takes the front row as the panel the
    // others must be tabbed with. The state lines must match the file's own spelling, which
    // differs in case and spacing from panel to panel.
    static std::vector<PanelCase> panels() {
        return {{"inspector", Command::Inspector, "Inspector = 1"},
                {"structure", Command::Structure, "Structure = 1"},
                {"selection", Command::SelectionPanel, "selection panel = 1"},
                {"disassembly", Command::DisassemblyPanel, "disassembly panel = 1"},
                {"results", Command::Results, "results panel = 1"},
                {"scan", Command::ScanPanel, "ScanPanel = 1"},
                {"differences", Command::DifferencesPanel, "differences panel = 1"}};
    }
};

TEST_F(SidePanelsTest, APanelShownBesideAnotherJoinsItAsATab) {
    window->runCommand(Command::Inspector);
    ASSERT_TRUE(processEventsUntil([this] { return window->inspectorDock()->isVisible(); }));
    for (const PanelCase& panel : panels()) {
        // The inspector is already showing as the anchor; running its command again would hide it.
        if (panel.command == Command::Inspector) {
            continue;
        }
        SCOPED_TRACE(panel.name);
        QDockWidget* dock = panelOf(panel.command);
        window->runCommand(panel.command);
        ASSERT_TRUE(processEventsUntil([dock] { return dock->isVisible(); }));
        EXPECT_TRUE(window->tabifiedDockWidgets(window->inspectorDock()).contains(dock));
        // The same command hides a panel that shows, so the next pass starts again with the
        // inspector alone.
        window->runCommand(panel.command);
        EXPECT_TRUE(processEventsUntil([dock] { return !dock->isVisible(); }));
        EXPECT_TRUE(window->inspectorDock()->isVisible()) << "the inspector stays";
    }
}

TEST_F(SidePanelsTest, TheNextStartShowsEveryPanelThatShowedTabbedAtTheRight) {
    for (const PanelCase& panel : panels()) {
        window->runCommand(panel.command);
    }
    // Read while the first window still runs, so the lines must be written as panels are shown,
    // not just at shutdown.
    QFile stateFile(QString::fromStdString(folder.pathOf("state/tav/state")));
    ASSERT_TRUE(stateFile.open(QIODevice::ReadOnly));
    const QString stateText = QString::fromUtf8(stateFile.readAll());
    for (const PanelCase& panel : panels()) {
        // The added newline makes the match end with the value, so "= 1" can't be found inside "=
        // 10".
        EXPECT_TRUE(stateText.contains(QString::fromUtf8(panel.stateLine) + QLatin1Char('\n'))) << panel.name;
    }
    window->shutdown();
    // Without this reset, the assignment below would construct the second window before destroying
    // the first, and both would be alive on the same state file.
    window.reset();

    window = std::make_unique<MainWindow>(std::vector<std::string>{folder.pathOf("upper.bin")}, places);
    window->show();
    ASSERT_TRUE(processEventsUntil([this] { return window->isVisible(); }));
    QDockWidget* first = panelOf(panels().front().command);
    for (const PanelCase& panel : panels()) {
        SCOPED_TRACE(panel.name);
        QDockWidget* dock = panelOf(panel.command);
        // isHidden() tells whether the dock itself was hidden, so it doesn't depend on which tab
        // is in front.
        EXPECT_FALSE(dock->isHidden());
        EXPECT_FALSE(dock->isFloating());
        EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
        // tabifiedDockWidgets() lists the docks sharing a place with its argument but not the
        // argument itself, so the first panel is left out.
        if (dock != first) {
            EXPECT_TRUE(window->tabifiedDockWidgets(first).contains(dock)) << "one place, tabbed";
        }
    }
}

} // namespace
} // namespace tav::test
