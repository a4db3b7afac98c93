// The scan panel in the real window: Ctrl+Alt+V shows it at the right,
// tabbed with the inspector; a live process's value is narrowed to its one
// address with the panel's own controls, and a typed value, Set all (each
// saved) and the Freeze box change the process, as /proc/PID/mem reads it.

#include "tests/qt/window_fixture.h"
#include "tests/support/scan_target.h"

#include "commands/commands.h"
#include "commands/pane_operations.h"
#include "window/qt/scan_dock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace tav::test {
namespace {

class ScanDockTest : public WindowTest {
protected:
    [[nodiscard]] ScanDock* dock() const { return window->scanDock(); }
    [[nodiscard]] QString count() const { return dock()->countLabel()->text(); }
    [[nodiscard]] std::string stateFileText() const {
        const std::vector<std::uint8_t> bytes = folder.readFile("state/tav/state");
        return {bytes.begin(), bytes.end()};
    }
    // Picks comparison, types number and presses Next Scan.
    void pressNextScan(const QString& comparison, const QString& number = {}) {
        dock()->comparisonBox()->setCurrentText(comparison);
        dock()->comparisonEdit()->setText(number);
        QTest::mouseClick(dock()->nextButton(), Qt::LeftButton);
    }
    // The same; true once the count changed.
    bool nextScan(const QString& comparison, const QString& number = {}) {
        const QString before = count();
        pressNextScan(comparison, number);
        return processEventsUntil([&] { return count() != before; });
    }
    // The row's cell at column, for the candidate at address.
    [[nodiscard]] QRect cellRect(int row, int column) const {
        return dock()->table()->visualItemRect(dock()->table()->item(row, column));
    }
};

TEST_F(ScanDockTest, CtrlAltVShowsThePanelTabbedWithTheInspector) {
    ASSERT_FALSE(dock()->isVisible());
    window->runCommand(Command::Inspector);
    pressKeys(window.get(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    EXPECT_EQ(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
    EXPECT_TRUE(window->tabifiedDockWidgets(dock()).contains(
        reinterpret_cast<QDockWidget*>(window->inspectorDock())));
    EXPECT_EQ(QApplication::focusWidget(), dock()->valueEdit()) << "the keys go to the value";
    EXPECT_NE(stateFileText().find("ScanPanel = 1\n"), std::string::npos) << stateFileText();
    window->runCommand(Command::ScanPanel);
    EXPECT_FALSE(dock()->isVisible());
    EXPECT_NE(stateFileText().find("ScanPanel = 0\n"), std::string::npos) << stateFileText();
}

TEST_F(ScanDockTest, AFileIsScannedAndARowDoubleClickedSelectsItsBytes) {
    // The upper pane counts 00 01 02 ..., so u8 7 lies at 7, 263, 519 ...
    window->runCommand(Command::ScanValues);
    dock()->typeBox()->setCurrentText("u8");
    QTest::keyClicks(dock()->valueEdit(), "7");
    QTest::keyClick(dock()->valueEdit(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([this] { return count() == "16 candidates"; })) << count().toStdString();
    ASSERT_EQ(dock()->table()->rowCount(), 16);
    EXPECT_EQ(dock()->table()->item(1, ScanDock::ADDRESS_COLUMN)->text(), "107");
    EXPECT_EQ(dock()->table()->item(1, ScanDock::CURRENT_COLUMN)->text(), "7");
    const QRect cell = cellRect(1, ScanDock::ADDRESS_COLUMN);
    ASSERT_TRUE(dock()->table()->viewport()->rect().contains(cell.center())) << "the row shows";
    // Press, release, then the second press as the window system reports it.
    QWidget* viewport = dock()->table()->viewport();
    pressMouse(viewport, cell.center());
    releaseMouse(viewport, cell.center());
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(cell.center()),
                            viewport->mapToGlobal(QPointF(cell.center())), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &doubleClick);
    releaseMouse(viewport, cell.center());
    ASSERT_TRUE(processEventsUntil([this] { return state().upperPane.view().selection.start() == 0x107; }))
        << std::hex << state().upperPane.view().selection.start();
    EXPECT_EQ(state().upperPane.view().selection.length(), 1u);
    // A value that is no number of the type is refused with what the type takes.
    std::vector<std::string> messages;
    window->setMessageResponder([&](const MessageRequest& message) {
        messages.push_back(message.text);
        return MessageAnswer::Ok;
    });
    pressNextScan(">", "300");
    ASSERT_TRUE(processEventsUntil([&messages] { return !messages.empty(); }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("does not fit u8"), std::string::npos) << messages[0];
    EXPECT_EQ(count(), "16 candidates");
}

// Another writer of the process's memory, as a program's own code would be.
bool writeValue(pid_t pid, Address address, std::int32_t value) {
    const int memory = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDWR | O_CLOEXEC);
    const bool written =
        memory >= 0 && ::pwrite(memory, &value, sizeof value, static_cast<off_t>(address)) == sizeof value;
    ::close(memory);
    return written;
}

TEST_F(ScanDockTest, ALiveValueIsNarrowedToItsAddressThenWrittenSetAndFrozen) {
    ScanTarget target = startScanTarget();
    ASSERT_NE(target.process, nullptr) << "tav_scan_target did not start";
    Address lastRow = 0;
    ASSERT_TRUE(openProcessInActivePane(state(), *window, "target", target.process->pid(), 0, lastRow));
    window->runCommand(Command::ScanValues);
    ASSERT_EQ(dock()->typeBox()->currentText(), "i32le") << "the type most values have";
    QTest::keyClicks(dock()->valueEdit(), "1000");
    QTest::mouseClick(dock()->firstButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([this] { return count().endsWith("candidates"); }));
    ASSERT_TRUE(target.signal());
    ASSERT_TRUE(nextScan("changed"));
    ASSERT_TRUE(target.signal());
    ASSERT_TRUE(nextScan("decreased by", "7"));
    ASSERT_EQ(count(), "1 candidate");
    ASSERT_EQ(dock()->rowAddress(0), target.valueAddress);
    EXPECT_EQ(dock()->table()->item(0, ScanDock::CURRENT_COLUMN)->text(), "986");

    // A value typed into the row is a patch; Save writes it into the process.
    QTableWidget* table = dock()->table();
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentCell(0, ScanDock::CURRENT_COLUMN);
    QTest::keyClicks(table, "4");
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "242");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([this] { return state().upperPane.hasPatches(); }));
    EXPECT_EQ(target.value(), 986);
    // The write into the process is asked about and reported.
    window->setMessageResponder([](const MessageRequest&) { return MessageAnswer::Yes; });
    window->runCommand(Command::Save);
    EXPECT_EQ(target.value(), 4242);

    dock()->setAllEdit()->setText("3000");
    QTest::mouseClick(dock()->setAllButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([this] { return state().upperPane.hasPatches(); }));
    window->runCommand(Command::Save);
    EXPECT_EQ(target.value(), 3000);

    // Frozen, the value comes back within 100 ms of something changing it
    // (the window writes it on its own thread, which runs no event meanwhile).
    ASSERT_TRUE(
        processEventsUntil([&] { return table->item(0, ScanDock::CURRENT_COLUMN)->text() == "3000"; }));
    table->item(0, ScanDock::FREEZE_COLUMN)->setCheckState(Qt::Checked);
    ASSERT_TRUE(
        processEventsUntil([&] { return table->item(0, ScanDock::FREEZE_COLUMN)->text() == "frozen"; }));
    ASSERT_TRUE(writeValue(target.process->pid(), target.valueAddress, 1));
    ASSERT_EQ(target.value(), 1);
    EXPECT_TRUE(processEventsUntil([&] { return target.value() == 3000; }));
    EXPECT_FALSE(state().upperPane.hasPatches()) << "a frozen value is written without a patch";
    table->item(0, ScanDock::FREEZE_COLUMN)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(
        processEventsUntil([&] { return table->item(0, ScanDock::FREEZE_COLUMN)->text().isEmpty(); }));
    ASSERT_TRUE(target.signal()) << "once the box is cleared the program's change stays";
    EXPECT_EQ(target.value(), 2993);
}

} // namespace
} // namespace tav::test
