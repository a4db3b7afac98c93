// The inspector panel in the real window: F9 shows it at the panes' right,
// its rows follow a click in either pane, a value typed into a row is one
// patch that Ctrl+Z takes back, and a value that does not fit is refused.
#include "tests/qt/window_fixture.h"

#include "inspect/inspect_types.h"
#include "commands/commands.h"
#include "window/qt/inspector_dock.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <vector>

namespace tav::test {
namespace {

// These tests drive the inspector through the real window and then check the cells it shows, the
// bytes and patches in the panes, and the state file. The helpers address a row by its type name,
// so a test doesn't depend on the order of the rows. An edit goes in through the table's own cell
// editor and comes back out through the pane's read, which covers the whole path from key to
// buffer.
class InspectorDockTest : public WindowTest {
protected:
    [[nodiscard]] InspectorDock* dock() const { return window->inspectorDock(); }
    // A type's row in the table is its index in the list of inspect types. The name must be one
    // that inspectTypeIndex knows, because the result is dereferenced unchecked.
    [[nodiscard]] static int rowOf(std::string_view type) {
        return static_cast<int>(*inspectTypeIndex(type));
    }
    [[nodiscard]] QString value(std::string_view type) const {
        return dock()->table()->item(rowOf(type), InspectorDock::VALUE_COLUMN)->text();
    }
    [[nodiscard]] QString detail(std::string_view type) const {
        return dock()->table()->item(rowOf(type), InspectorDock::DETAIL_COLUMN)->text();
    }
    // Returns the whole file, so comparing it with one line also shows that nothing else was
    // stored.
    [[nodiscard]] std::string stateFileText() const {
        const std::vector<std::uint8_t> bytes = folder.readFile("state/tav/state");
        return {bytes.begin(), bytes.end()};
    }
    void pressF9() {
        QTest::keyClick(window.get(), Qt::Key_F9);
        QCoreApplication::processEvents();
    }
    // Types text into the value cell of the row as the keyboard would: the
    // first key opens the editor, Return closes it. The table commits the
    // text and the edit runs once the editor has gone, so the events run
    // until done() holds.
    void typeIntoRow(std::string_view type, const QString& text, const std::function<bool()>& done) {
        // The table needs the focus and a current cell before the first key, or that key would
        // open no editor there. The text is then split: of "256", "2" goes to the table and "56"
        // to the editor, which has taken the focus by then. A failed ASSERT leaves only this
        // helper, and the calling test goes on.
        QTableWidget* table = dock()->table();
        table->setFocus(Qt::OtherFocusReason);
        table->setCurrentCell(rowOf(type), InspectorDock::VALUE_COLUMN);
        QTest::keyClicks(table, text.left(1));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "the first key opens the cell's editor";
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_TRUE(processEventsUntil(done));
    }
    [[nodiscard]] std::vector<Byte> upperBytes(Address address, Size length) const {
        std::vector<Byte> bytes(length);
        // Cut to the count read returns, so a short read gives a shorter vector and fails the
        // comparison instead of passing off zeros as data.
        bytes.resize(state().upperPane.read(address, length, bytes.data()));
        return bytes;
    }
};

TEST_F(InspectorDockTest, F9ShowsThePanelBesideThePanesAndHidesItAgain) {
    ASSERT_FALSE(dock()->isVisible());
    // Narrow enough that the screen has room for the panel beside it.
    window->resize(400, window->height());
    ASSERT_TRUE(processEventsUntil([this] { return window->width() == 400; }));
    const int windowWidth = window->width();
    const int paneWidth = upper()->width();

    pressF9();
    ASSERT_TRUE(processEventsUntil([this] { return dock()->isVisible(); }));
    // The result of this wait is ignored on purpose: if it times out, the EXPECT on the width
    // below fails and prints the actual number.
    processEventsUntil([this, paneWidth] { return upper()->width() == paneWidth; });
    EXPECT_EQ(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
    EXPECT_GE(dock()->geometry().left(), window->centralWidget()->geometry().right());
    EXPECT_EQ(upper()->width(), paneWidth) << "the window grows by the panel; the panes keep their width";
    EXPECT_EQ(stateFileText(), "Inspector = 1\n");

    pressF9();
    ASSERT_TRUE(processEventsUntil([this] { return !dock()->isVisible(); }));
    processEventsUntil([this, windowWidth] { return window->width() == windowWidth; });
    EXPECT_EQ(window->width(), windowWidth);
    EXPECT_EQ(stateFileText(), "Inspector = 0\n");
}

TEST_F(InspectorDockTest, AFloatingPanelGivesTheWindowItsWidthBack) {
    window->resize(400, window->height());
    ASSERT_TRUE(processEventsUntil([this] { return window->width() == 400; }));
    const int paneWidth = upper()->width();
    window->runCommand(Command::Inspector);
    ASSERT_TRUE(processEventsUntil([this] { return window->width() > 400; }));

    dock()->setFloating(true);
    // Floating, the panel takes no room in the window, so the window should return to its 400
    // pixels while the panel stays visible.
    processEventsUntil([this] { return window->width() == 400; });
    EXPECT_EQ(window->width(), 400);
    EXPECT_TRUE(dock()->isVisible());

    dock()->setFloating(false);
    // Both conditions are needed. The pane can have this width already while the panel floats, so
    // waiting for it alone could end before the window has grown.
    processEventsUntil([this, paneWidth] { return window->width() > 400 && upper()->width() == paneWidth; });
    EXPECT_EQ(upper()->width(), paneWidth) << "docked again, the window grows by it again";

    window->runCommand(Command::Inspector);
    processEventsUntil([this] { return window->width() == 400; });
    EXPECT_EQ(window->width(), 400);
}

TEST_F(InspectorDockTest, RowsFollowTheSelectionInTheActivePane) {
    window->runCommand(Command::Inspector);
    // The upper pane counts 00 01 02 ...; the lower one has EE at 0x31.
    clickMouse(upper(), upper()->pointOf(0x41, true));
    EXPECT_EQ(value("u8"), "65");
    EXPECT_EQ(detail("u8"), "0x41");
    // The bytes from 0x41 are 41 42 43 44. Little endian the first two make 0x4241 = 16961, big
    // endian 0x4142 = 16706, and all four little endian make 0x44434241 = 1145258561.
    EXPECT_EQ(value("u16le"), "16961");
    EXPECT_EQ(detail("u16le"), "0x4241");
    EXPECT_EQ(value("u16be"), "16706");
    EXPECT_EQ(value("u32le"), "1145258561");
    EXPECT_EQ(value("utf8"), "A");
    EXPECT_EQ(value("binary"), "01000001");

    clickMouse(lower(), lower()->pointOf(DIFFERING_ADDRESS, true));
    EXPECT_EQ(value("u8"), "238");
    // The same byte EE read as signed: 238 - 256 = -18.
    EXPECT_EQ(value("i8"), "-18");
    EXPECT_EQ(value("utf8"), "invalid") << "EE 32 33 starts no character";

    // Two bytes before the end, a two-byte type still fits (0xFEFF = 65279), while a four-byte one
    // has to leave its cell empty.
    clickMouse(upper(), upper()->pointOf(UPPER_SIZE - 2, true));
    EXPECT_EQ(value("u16be"), "65279") << "FE FF, the last two bytes";
    EXPECT_EQ(value("u32le"), "") << "four bytes are more than remain";
}

TEST_F(InspectorDockTest, AnEditedRowIsOnePatchThatCtrlZTakesBack) {
    window->runCommand(Command::Inspector);
    clickMouse(upper(), upper()->pointOf(0x100, true));
    ASSERT_EQ(value("u32be"), "66051") << "00 01 02 03";

    typeIntoRow("u32be", QStringLiteral("0x12345678"), [this] { return state().upperPane.hasPatches(); });
    // The fifth byte is read too: 04 still in place shows that the edit wrote exactly the four
    // bytes of the type.
    EXPECT_EQ(upperBytes(0x100, 5), (std::vector<Byte>{0x12, 0x34, 0x56, 0x78, 0x04}));
    EXPECT_EQ(state().upperPane.patches().count(), 1u);
    EXPECT_EQ(value("u32be"), "305419896");
    // The other rows are worked out anew from the patched bytes: 12 34 56 78 read little endian is
    // 0x78563412 = 2018915346.
    EXPECT_EQ(value("u32le"), "2018915346");

    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(state().upperPane.hasPatches());
    EXPECT_EQ(upperBytes(0x100, 4), (std::vector<Byte>{0x00, 0x01, 0x02, 0x03}));
    EXPECT_EQ(value("u32be"), "66051");
}

TEST_F(InspectorDockTest, AClickElsewhereWritesTheValueWhereItWasTyped) {
    window->runCommand(Command::Inspector);
    clickMouse(upper(), upper()->pointOf(0x20, true));
    QTableWidget* table = dock()->table();
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentCell(rowOf("u8"), InspectorDock::VALUE_COLUMN);
    // Typed by hand here, not with typeIntoRow, because that helper ends with Return and this edit
    // has to be ended by the click.
    QTest::keyClicks(table, QStringLiteral("9"));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("9"));
    // The click closes the editor and selects 0x50 in the other pane.
    QTest::mouseClick(lower(), Qt::LeftButton, Qt::NoModifier, lower()->pointOf(0x50, true));
    ASSERT_TRUE(processEventsUntil([this] { return state().upperPane.hasPatches(); }));
    // Decimal 99 is 0x63, written at 0x20 where the editor was opened, not at 0x50 where the
    // selection is by now. The 0x21 after it is untouched.
    EXPECT_EQ(upperBytes(0x20, 2), (std::vector<Byte>{0x63, 0x21}));
    EXPECT_FALSE(state().lowerPane.hasPatches());
    EXPECT_EQ(state().activePane, &state().lowerPane);
    EXPECT_EQ(value("u8"), "80") << "the rows follow the click";
}

TEST_F(InspectorDockTest, AValueThatDoesNotFitIsRefusedWithAMessage) {
    std::vector<MessageRequest> messages;
    window->setMessageResponder([&messages](const MessageRequest& message) {
        messages.push_back(message);
        return MessageAnswer::Ok;
    });
    window->runCommand(Command::Inspector);
    clickMouse(upper(), upper()->pointOf(0x20, true));

    // A refused value makes no patch, so the wait is for the message instead. 256 is the first
    // number past the range of u8.
    typeIntoRow("u8", QStringLiteral("256"), [&messages] { return !messages.empty(); });
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].text,
        "The value does not fit u8: it takes a whole number from 0 to 255, or 0x and at most 2 hex digits.");
    EXPECT_FALSE(state().upperPane.hasPatches());
    EXPECT_EQ(value("u8"), "32") << "the row shows the byte again";
}

TEST_F(InspectorDockTest, APanelLeftOpenShowsAgainAtTheNextStart) {
    const int startWidth = window->width();
    window->runCommand(Command::Inspector);
    const int paneWidth = upper()->width();
    // The first window is shut down and destroyed before the second is built on the same places,
    // so the second can learn of the open panel only from what was stored there.
    window->shutdown();
    window.reset();

    MainWindow next({folder.pathOf("upper.bin")}, places);
    next.show();
    ASSERT_TRUE(processEventsUntil([&next] { return next.inspectorDock()->isVisible(); }));
    EXPECT_EQ(next.inspectorDock()->table()->item(rowOf("u16be"), InspectorDock::VALUE_COLUMN)->text(), "1")
        << "00 01 at the start";
    processEventsUntil([&] { return next.paneWidget(PaneSlot::Upper)->width() == paneWidth; });
    EXPECT_EQ(next.paneWidget(PaneSlot::Upper)->width(), paneWidth);

    next.runCommand(Command::Inspector);
    // startWidth was measured before the panel was first shown, so the second window must come
    // down to the width without it, not to the one it opened with.
    processEventsUntil([&] { return next.width() == startWidth; });
    EXPECT_EQ(next.width(), startWidth) << "hidden, it gives back the width it took at the start";
    next.shutdown();
}

} // namespace
} // namespace tav::test
