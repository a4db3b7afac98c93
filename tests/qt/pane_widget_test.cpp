// The hex pane as the user meets it: clicks, drags, typing, scrolling, the
// context menu, dropped files and the colours of what it paints.
#include "tests/qt/window_fixture.h"

#include "patches/journal_format.h"
#include "commands/commands.h"
#include "commands/pane_operations.h"
#include "window/qt/static_controls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGestureEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPointingDevice>
#include <QTapAndHoldGesture>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

namespace tav::test {
namespace {

using PaneWidgetTest = WindowTest;

// Drags the file onto the pane's first byte and drops it there; false (and
// no drop) when the pane turns the drag away.
bool dropFile(PaneWidget* pane, const std::string& path) {
    // The drag events keep only a pointer to the data, so it has to live until both have been
    // delivered.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint point = pane->pointOf(0, true);
    // The toolkit delivers a drop to the widget that accepted the drag's entry.
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &enter);
    // An event the pane leaves unaccepted means that the drag was refused, and a real drag would
    // then deliver no drop. A true result says only that the drop was sent; whether the file
    // opened is for the caller to check.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &drop);
    return true;
}

TEST_F(PaneWidgetTest, FirstWindowShowsSixteenBytesARow) {
    EXPECT_EQ(upper()->geometry().bytesPerRow, 16U);
    EXPECT_EQ(lower()->geometry().bytesPerRow, 16U);
}

// The upper buffer counts upwards from 0, so byte 0x25 holds 25h. A click in the hex column also
// sets typing to the high digit, which the digit tests below rely on.
TEST_F(PaneWidgetTest, ClickOnAByteSelectsItAndShowsItInTheStatusRow) {
    clickMouse(upper(), upper()->pointOf(0x25, true));
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x25U);
    EXPECT_EQ(state().upperPane.view().selection.end(), 0x25U);
    EXPECT_EQ(state().activePane, &state().upperPane);
    EXPECT_EQ(controlText(Control::PositionField), QStringLiteral("0025"));
    EXPECT_EQ(controlText(Control::SizeField), QStringLiteral("4096 B")); // one byte: the buffer size
    EXPECT_EQ(controlText(Control::ValueField), QStringLiteral("25h"));
    EXPECT_EQ(state().upperPane.view().editState, EditState::HighNibble);
}

// The false passed to pointOf aims at the character column, so the click must choose the pane, the
// byte and the typing column at once. The size field then gives the lower buffer's 4000 bytes.
TEST_F(PaneWidgetTest, ClickInTheOtherPaneMakesItActive) {
    clickMouse(lower(), lower()->pointOf(0x12, false));
    EXPECT_EQ(state().activePane, &state().lowerPane);
    EXPECT_EQ(state().lowerPane.view().selection.start(), 0x12U);
    EXPECT_EQ(state().lowerPane.view().editState, EditState::Character);
    EXPECT_EQ(controlText(Control::SizeField), QStringLiteral("4000 B"));
}

TEST_F(PaneWidgetTest, DragAcrossRowsSelectsFromThePressToTheRelease) {
    // 5 + 32 + 3 is 40, two rows down and three bytes along. Both ends are included, so the size
    // field shows 40 - 5 + 1 = 36 bytes.
    const Address end = 0x05 + 2 * 16 + 3;
    pressMouse(upper(), upper()->pointOf(0x05, true));
    moveMouse(upper(), upper()->pointOf(0x15, true));
    // The pointer crosses into the character column here, and the drag goes on by address all the
    // same.
    moveMouse(upper(), upper()->pointOf(end, false));
    releaseMouse(upper(), upper()->pointOf(end, false));
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x05U);
    EXPECT_EQ(state().upperPane.view().selection.end(), end);
    EXPECT_FALSE(state().panes.dragging);
    EXPECT_EQ(controlText(Control::PositionField), QStringLiteral("0005"));
    EXPECT_EQ(controlText(Control::SizeField), QStringLiteral("36 B"));
    // The value field reads the first four selected bytes, 05 06 07 08, with the lowest address as
    // the lowest byte, and drops the leading zero: 8070605h.
    EXPECT_EQ(controlText(Control::ValueField), QStringLiteral("8070605h"));
}

TEST_F(PaneWidgetTest, DragBackwardsLetsTheStartFollowThePointer) {
    // The press at 200 is no fixed anchor. Moving back to 150 pulls the start there, and moving
    // forward again to 180 sets the end, so the result is 150 to 180 and not 180 to 200.
    pressMouse(upper(), upper()->pointOf(200, true));
    moveMouse(upper(), upper()->pointOf(150, true));
    moveMouse(upper(), upper()->pointOf(180, true));
    releaseMouse(upper(), upper()->pointOf(180, true));
    EXPECT_EQ(state().upperPane.view().selection.start(), 150U);
    EXPECT_EQ(state().upperPane.view().selection.end(), 180U);
}

TEST_F(PaneWidgetTest, DragAboveThePaneReachesRowsBeforeTheTopButNeverBelowZero) {
    // With the top at 0x40 there are four rows of 16 bytes above the pane, enough for the first
    // move to land on real data and few enough for the second to overshoot.
    state().upperPane.setTop(0x40);
    paintPanes();
    pressMouse(upper(), upper()->pointOf(0x45, true));
    // Two rows above the first row (which starts inside the pane's frame).
    const int firstRowTop = upper()->rowsOrigin().y();
    // The extra pixel puts the pointer just inside the second row above the first one shown. That
    // row starts at 0x40 - 0x20 = 0x20, and the column of 0x45 adds 5, hence 0x25.
    moveMouse(upper(), QPoint(upper()->pointOf(0x45, true).x(), firstRowTop - upper()->rowHeight() * 2 + 1));
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x25U);
    // Forty rows up would be far below address 0, as only four rows lie above the top. The address
    // must stop at 0 and not wrap round, and after the release both ends are there.
    moveMouse(upper(), QPoint(5, -upper()->rowHeight() * 40));
    releaseMouse(upper(), QPoint(5, -upper()->rowHeight() * 40));
    EXPECT_EQ(state().upperPane.view().selection.start(), 0U);
    EXPECT_EQ(state().upperPane.view().selection.end(), 0U);
}

TEST_F(PaneWidgetTest, SecondPressBeforeTheReleaseIsIgnored) {
    pressMouse(upper(), upper()->pointOf(0x30, true));
    // The first press still holds the drag, so this one must neither restart it at 0x60 nor end
    // it. The release at 0x38 then finishes the drag that began at 0x30.
    pressMouse(upper(), upper()->pointOf(0x60, true));
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x30U);
    releaseMouse(upper(), upper()->pointOf(0x38, true));
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x30U);
    EXPECT_EQ(state().upperPane.view().selection.end(), 0x38U);
}

TEST_F(PaneWidgetTest, TypedHexDigitsPatchOneNibbleAtATime) {
    // Byte 100 is 0x64 before typing. The first digit makes it 0x44 and leaves the selection in
    // place for the second, which makes it 0x4B and moves on to 101, shown as 0065.
    clickMouse(upper(), upper()->pointOf(100, true));
    typeKey(upper(), Qt::Key_4, QStringLiteral("4"));
    EXPECT_EQ(byteAt(state().upperPane, 100), 0x44); // the high half replaced, the low half kept
    EXPECT_EQ(state().upperPane.view().selection.start(), 100U);
    typeKey(upper(), Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(byteAt(state().upperPane, 100), 0x4B);
    EXPECT_EQ(state().upperPane.view().selection.start(), 101U);
    EXPECT_EQ(state().upperPane.patches().count(), 1U) << "the two digits are one patch";
    EXPECT_EQ(controlText(Control::PositionField), QStringLiteral("0065"));
}

// The crash journal holds one record for a typed byte, as Undo takes it
// back in one step: "4" then "b" at 100, then "7" "7" at 101.
TEST_F(PaneWidgetTest, ATypedByteIsOneJournalRecord) {
    clickMouse(upper(), upper()->pointOf(100, true));
    // Four key presses, two for each byte; the second byte is reached only because the first one's
    // low digit moves the selection on.
    for (const auto& [key, text] : {std::pair{Qt::Key_4, "4"}, std::pair{Qt::Key_B, "b"},
                                    std::pair{Qt::Key_7, "7"}, std::pair{Qt::Key_7, "7"}}) {
        typeKey(upper(), key, QString::fromLatin1(text));
    }
    ASSERT_EQ(byteAt(state().upperPane, 101), 0x77);
    // The final 0x77 marks the journal state to look for, the one after the last key. The result
    // is optional, so it is asserted before its edits are read.
    const std::optional<JournalContents> contents = journalEndingWith(folder, {0x77});
    ASSERT_TRUE(contents);
    // Two edits for four keys: the half-typed 0x44 at address 100 must not remain as a record of
    // its own, and the first edit holds the finished 0x4B.
    ASSERT_EQ(contents->edits.size(), 2U);
    EXPECT_EQ(contents->edits[0].address, 100U);
    EXPECT_EQ(contents->edits[0].bytes, std::vector<Byte>{0x4B});
    EXPECT_EQ(contents->edits[1].address, 101U);
    EXPECT_EQ(contents->edits[1].bytes, std::vector<Byte>{0x77});
}

TEST_F(PaneWidgetTest, KeysThatAreNoHexDigitChangeNothingInHexEntry) {
    clickMouse(upper(), upper()->pointOf(100, true));
    struct Case {
        const char* name;
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
    };
    // The last case carries the text "5", a valid digit, so the modifier alone has to keep it from
    // being typed.
    const Case cases[] = {
        {"a letter past f", Qt::Key_G, QStringLiteral("g"), Qt::NoModifier},
        {"space", Qt::Key_Space, QStringLiteral(" "), Qt::NoModifier},
        {"a function key", Qt::Key_F5, QString(), Qt::NoModifier},
        {"a digit with Ctrl", Qt::Key_5, QStringLiteral("5"), Qt::ControlModifier},
    };
    // The cases share one click, since each must leave both the patches and the selection as they
    // were for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typeKey(upper(), c.key, c.text, c.modifiers);
        EXPECT_FALSE(state().upperPane.hasPatches());
        EXPECT_EQ(state().upperPane.view().selection.start(), 100U);
    }
}

TEST_F(PaneWidgetTest, TypedCharactersReplaceBytesInTheCharacterColumn) {
    // The click in the character column is what makes the same letter key write its character
    // code, 0x41, and not a hex digit. Here each character fills a byte and moves on by one, so
    // Return arrives with 0x22 selected and must leave it selected.
    clickMouse(upper(), upper()->pointOf(0x20, false));
    typeKey(upper(), Qt::Key_A, QStringLiteral("A"));
    typeKey(upper(), Qt::Key_Space, QStringLiteral(" "));
    typeKey(upper(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(byteAt(state().upperPane, 0x20), 0x41);
    EXPECT_EQ(byteAt(state().upperPane, 0x21), 0x20);
    EXPECT_EQ(byteAt(state().upperPane, 0x22), 0x22) << "Return writes nothing";
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x22U);
    EXPECT_EQ(state().upperPane.view().selection.end(), 0x22U);
}

TEST_F(PaneWidgetTest, CharactersBeyondOneByteWriteNothingInTheCharacterColumn) {
    // A byte holds U+0000..U+00FF; the low 8 bits of "€" (U+20AC) would
    // write 0xAC, which is "¬".
    clickMouse(upper(), upper()->pointOf(0x20, false));
    const Byte before = byteAt(state().upperPane, 0x20);
    struct Case {
        const char* name;
        int key;
        QString text;
    };
    const Case cases[] = {
        {"the euro sign", Qt::Key_unknown, QStringLiteral("\u20AC")},
        {"a Greek letter", Qt::Key_unknown, QStringLiteral("\u03A9")},
        {"both from one input method commit", Qt::Key_unknown, QStringLiteral("\u20AC\u03A9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The event is built by hand so that its accepted flag can be read after delivery; a
        // helper that sends the key would hide it.
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, c.text);
        QCoreApplication::sendEvent(upper(), &press);
        EXPECT_TRUE(press.isAccepted()) << "the pane answers the key itself, with a beep";
        EXPECT_FALSE(state().upperPane.hasPatches());
        EXPECT_EQ(state().upperPane.view().selection.start(), 0x20U);
        EXPECT_EQ(byteAt(state().upperPane, 0x20), before);
    }
    // The refused texts must leave the pane ready to type: these go on from 0x20. U+00E9 is above
    // ASCII but still fits in one byte, so it is written as 0xE9, and three bytes bring the
    // selection to 0x23.
    QTest::keyClicks(upper(), QStringLiteral("A~"));
    QKeyEvent latin(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00E9"));
    QCoreApplication::sendEvent(upper(), &latin);
    EXPECT_EQ(byteAt(state().upperPane, 0x20), 0x41);
    EXPECT_EQ(byteAt(state().upperPane, 0x21), 0x7E);
    EXPECT_EQ(byteAt(state().upperPane, 0x22), 0xE9);
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x23U);
}

TEST_F(PaneWidgetTest, ScrollBarActionsMoveTheTopByRowsAndPages) {
    QScrollBar* bar = upper()->scrollBar();
    // A page is the rows the pane shows whole.
    const auto page = static_cast<Address>(upper()->rowsSize().height() / upper()->rowHeight());
    // A lower bound on the page keeps the paging cases below meaningful if the window should come
    // out very small.
    ASSERT_GT(page, 8U);
    EXPECT_EQ(bar->pageStep(), static_cast<int>(page)); // 16 bytes a row: one scroll unit a row
    struct Case {
        const char* name;
        QAbstractSlider::SliderAction action;
        Address top;
    };
    // The steps run in order and each starts where the last one ended: line down gives 16, page
    // down adds page * 16, line up takes 16 off again, and page up returns to 0. The end is
    // UPPER_SIZE itself, scroll unit 4096 / 16 = 256.
    const Case cases[] = {
        {"line down", QAbstractSlider::SliderSingleStepAdd, 16},
        {"page down", QAbstractSlider::SliderPageStepAdd, 16 + page * 16},
        {"line up", QAbstractSlider::SliderSingleStepSub, page * 16},
        {"page up", QAbstractSlider::SliderPageStepSub, 0},
        {"line up at the top", QAbstractSlider::SliderSingleStepSub, 0},
        {"to the end", QAbstractSlider::SliderToMaximum, UPPER_SIZE},
        {"to the start", QAbstractSlider::SliderToMinimum, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // triggerAction takes the same path as the user's click on the bar, whereas setting a
        // value would skip the step sizes.
        bar->triggerAction(c.action);
        EXPECT_EQ(state().upperPane.view().topAddress, c.top);
        EXPECT_EQ(bar->value(), static_cast<int>(c.top / 16));
    }
    // The panes scroll together only while differences are shown, and this test does not turn them
    // on.
    EXPECT_EQ(state().lowerPane.view().topAddress, 0U);
}

TEST_F(PaneWidgetTest, DraggingTheThumbLandsOnAWholeRow) {
    upper()->scrollBar()->setSliderPosition(5); // 5 units of 16 bytes
    EXPECT_EQ(state().upperPane.view().topAddress, 80U);
    EXPECT_EQ(upper()->scrollBar()->value(), 5);
}

TEST_F(PaneWidgetTest, LettingGoOfTheThumbKeepsTheRowsWhereTheyAre) {
    // 14 bytes a row: most rows do not start on a whole scroll unit of 16 bytes.
    const MainThicknesses thickness = window->thicknesses();
    // The width is added up from the separator line, a pane 14 bytes wide and the scroll bar, so
    // that the layout can fit exactly 14 bytes in a row. The assertion after the paint confirms it
    // before the row sums below are used.
    window->resize(thickness.lineWidth + upper()->clientWidthFor(14) +
                       upper()->scrollBar()->sizeHint().width(),
                   window->height());
    paintPanes();
    ASSERT_EQ(upper()->geometry().bytesPerRow, 14U);
    QScrollBar* bar = upper()->scrollBar();
    struct Case {
        const char* name;
        int dragTo; // -1: pressed and let go without a move
        Address top;
    };
    const Case cases[] = {
        {"a click on the thumb", -1, 5 * 14},
        {"a drag to unit 5", 5, 5 * 14},       // 80 bytes: row 5 starts at 70
        {"a drag to unit 100", 100, 114 * 14}, // 1600 bytes: row 114 starts at 1596
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The top goes back to 70 for each case. That lies between scroll units 4 (64) and 5 (80),
        // so the bar cannot express it exactly, and letting go must not move the rows to a unit's
        // address.
        state().upperPane.setTop(5 * 14);
        // Down and up again stand for the button on the thumb. A drag to unit 5 asks for byte 80,
        // and 80 / 14 is 5 whole rows, so the top is 70.
        bar->setSliderDown(true);
        if (c.dragTo >= 0) {
            bar->setSliderPosition(c.dragTo);
        }
        bar->setSliderDown(false);
        EXPECT_EQ(state().upperPane.view().topAddress, c.top);
    }
}

TEST_F(PaneWidgetTest, WheelScrollsByLines) {
    const QPoint point = upper()->pointOf(0x10, true);
    // A vertical delta of -120 is one notch towards the user, which scrolls down. The distance
    // comes from the desktop's own lines setting, so the test holds for whatever that is; with 3
    // lines the top would be 48.
    QWheelEvent down(QPointF(point), upper()->mapToGlobal(QPointF(point)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(upper(), &down);
    const auto lines = static_cast<Address>(QApplication::wheelScrollLines());
    EXPECT_EQ(state().upperPane.view().topAddress, lines * 16);
    QWheelEvent up(QPointF(point), upper()->mapToGlobal(QPointF(point)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(upper(), &up);
    EXPECT_EQ(state().upperPane.view().topAddress, 0U);
}

TEST_F(PaneWidgetTest, RightClickOpensTheMenuWithoutTouchingFocusOrSelection) {
    // The click makes the upper pane active with 0x10 selected. The right button then goes to the
    // lower pane, so any change of focus or selection it caused would show.
    clickMouse(upper(), upper()->pointOf(0x10, true));
    const QPoint point = lower()->pointOf(0x40, true);
    pressMouse(lower(), point, Qt::RightButton);
    // The menu runs its own loop: look at it and close it from there.
    QStringList shown;
    QTimer closer;
    closer.setInterval(10);
    // The timer keeps looking until a menu is up, notes its items and closes it, which lets the
    // sendEvent below return. It has to be started before that event.
    QObject::connect(&closer, &QTimer::timeout, [&shown, &closer] {
        if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : popup->actions()) {
                shown << action->text();
            }
            popup->close();
            closer.stop();
        }
    });
    closer.start();
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, lower()->mapToGlobal(point));
    // A test's synthetic right press brings no context menu event by itself, so one is sent
    // between press and release. The call comes back once the menu is closed.
    QCoreApplication::sendEvent(lower(), &request);
    releaseMouse(lower(), point, Qt::RightButton);
    EXPECT_TRUE(shown.contains(QStringLiteral("Select &All")))
        << shown.join(QStringLiteral(",")).toStdString();
    EXPECT_EQ(state().activePane, &state().upperPane);
    EXPECT_EQ(state().lowerPane.view().selection.start(), 0U);
    EXPECT_EQ(state().upperPane.view().selection.start(), 0x10U);
}

// Sees the toolkit's finished tap-and-hold gesture reach a widget, before
// the widget acts on it, and closes any menu as soon as it shows.
class HoldWatcher : public QObject {
public:
    // Two filters are needed: the one on the pane runs before the pane handles its gesture, and
    // the one on the application also sees the menu, which does not exist yet. The pane's events
    // therefore pass through eventFilter twice, which does no harm as the flags are only ever set.
    explicit HoldWatcher(QWidget* pane) : pane_(pane) {
        pane->installEventFilter(this);
        QApplication::instance()->installEventFilter(this);
    }
    ~HoldWatcher() override {
        pane_->removeEventFilter(this);
        QApplication::instance()->removeEventFilter(this);
    }
    HoldWatcher(const HoldWatcher&) = delete;
    HoldWatcher& operator=(const HoldWatcher&) = delete;

    // Both flags start false and stay true once set, so the test can read them at any time after
    // the event. A new watcher is made for each case to start afresh.
    bool holdSeen = false;
    bool menuOpened = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == pane_ && event->type() == QEvent::Gesture) {
            // gesture() gives null when the event carries no tap-and-hold. A hold that has started
            // or was cancelled does not count, only a finished one.
            const auto* hold = static_cast<QGestureEvent*>(event)->gesture(Qt::TapAndHoldGesture);
            holdSeen = holdSeen || (hold != nullptr && hold->state() == Qt::GestureFinished);
        }
        if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && event->type() == QEvent::Show) {
            menuOpened = true;
            // The close is queued, so it runs from the menu's event loop after the Show event has
            // been dealt with and not in the middle of it.
            QMetaObject::invokeMethod(menu, &QMenu::close, Qt::QueuedConnection);
        }
        // The base class returns false, so the watched objects still get each event and act on it
        // as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    // Not owned: the pane has to outlive the watcher, whose destructor still takes its filter off
    // it.
    QWidget* pane_;
};

// The toolkit finishes a hold for a mouse button kept still as well as for
// a finger; the test waits for that gesture itself, not for a time.
TEST_F(PaneWidgetTest, OnlyAFingerHeldStillOpensTheMenu) {
    // A device made here lets an ordinary mouse press claim to come from a touch screen. It
    // supports one touch point and no buttons, and it must outlive the events that point to it.
    const QPointingDevice finger(QStringLiteral("test touch screen"), 1001,
                                 QInputDevice::DeviceType::TouchScreen, QPointingDevice::PointerType::Finger,
                                 QInputDevice::Capability::Position, 1, 0);
    struct Case {
        const char* name;
        const QPointingDevice* device;
        bool opensMenu;
    };
    // Both cases send the same press and differ only in the device it names, so the device type
    // alone decides whether the menu opens.
    const Case cases[] = {
        {"a mouse button held still", QPointingDevice::primaryPointingDevice(), false},
        {"a finger held still", &finger, true},
    };
    // A short hold time only makes the test quick.
    const int holdTimeout = QTapAndHoldGesture::timeout();
    // The timeout is one static value for the whole process, so the old one is kept and put back
    // at the end for the tests that follow.
    QTapAndHoldGesture::setTimeout(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HoldWatcher watcher(lower());
        const QPoint point = lower()->pointOf(0x40, true);
        // Only the press is sent; no move or release follows until the gesture has finished, which
        // is what makes it a hold.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(point), lower()->mapToGlobal(QPointF(point)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, c.device);
        QCoreApplication::sendEvent(lower(), &press);
        // The pane has acted on the hold once the event loop runs again:
        // a menu it opens runs its own loop until the watcher closes it.
        ASSERT_TRUE(processEventsUntil([&watcher] { return watcher.holdSeen; }));
        // This gives the pane its turn to act on the gesture and the queued close its turn to run
        // before menuOpened is checked.
        QCoreApplication::processEvents();
        releaseMouse(lower(), point);
        EXPECT_EQ(watcher.menuOpened, c.opensMenu);
        // The press could have begun a drag, so in both cases nothing may be left dragging after
        // the release. For the mouse the hold still counts as a click that selected byte 0x40.
        EXPECT_FALSE(state().panes.dragging);
        if (!c.opensMenu) {
            EXPECT_EQ(state().lowerPane.view().selection.start(), 0x40U);
            EXPECT_EQ(state().lowerPane.view().selection.end(), 0x40U);
        }
    }
    QTapAndHoldGesture::setTimeout(holdTimeout);
}

TEST_F(PaneWidgetTest, DropOnAPaneWithUnsavedChangesAsksFirst) {
    const std::string path = folder.writeFile("dropped.dat", countingBytes(300, 7));
    struct Case {
        const char* name;
        MessageAnswer answer;
        Size sizeAfter;
        bool patchesKept;
    };
    // Cancel comes first because it must leave the patched buffer in place; No then replaces it
    // with the 300 bytes of the dropped file.
    const Case cases[] = {
        {"Cancel keeps the buffer and its patches", MessageAnswer::Cancel, LOWER_SIZE, true},
        {"No drops the patches and opens the file", MessageAnswer::No, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->runCommand(Command::ActivateLowerPane);
        clickMouse(lower(), lower()->pointOf(0x10, true));
        // The typed digit leaves a patch, without which no question would be due.
        typeKey(lower(), Qt::Key_A, QStringLiteral("a"));
        ASSERT_TRUE(state().lowerPane.hasPatches());
        std::vector<std::string> questions;
        // The responder answers in place of a message box and records the text. It holds
        // references to questions and c, so it is taken away again before this round ends.
        window->setMessageResponder([&questions, &c](const MessageRequest& request) {
            questions.push_back(request.text);
            return c.answer;
        });
        ASSERT_TRUE(dropFile(lower(), path));
        // Comparing the whole list also checks that the question came exactly once.
        EXPECT_EQ(questions, std::vector<std::string>{"Do you want to save changes?"});
        EXPECT_EQ(state().lowerPane.size, c.sizeAfter);
        EXPECT_EQ(state().lowerPane.hasPatches(), c.patchesKept);
        window->setMessageResponder({});
    }
}

// The lower pane has no patches here, so the file opens without a responder being set. The drop
// must also make that pane active, although no click went there.
TEST_F(PaneWidgetTest, DroppedFileOpensInThatPane) {
    const std::string path = folder.writeFile("dropped.dat", countingBytes(300, 7));
    ASSERT_TRUE(dropFile(lower(), path));
    EXPECT_EQ(state().lowerPane.size, 300U);
    EXPECT_EQ(byteAt(state().lowerPane, 0), 7);
    EXPECT_EQ(state().activePane, &state().lowerPane);
    EXPECT_EQ(window->title(PaneSlot::Lower)->text(), QStringLiteral("dropped.dat"));
}

// The background of a byte's hex cell: the space after its two digits.
QColor hexCellBackground(PaneWidget* pane, const QImage& image, Address address) {
    const PaneGeometry& geometry = pane->geometry();
    const int cell = geometry.metrics.cellRect.width;
    const auto row = static_cast<int>((address - pane->buffer().view().topAddress) / geometry.bytesPerRow);
    const auto column = static_cast<int>((address - pane->buffer().view().topAddress) % geometry.bytesPerRow);
    // A byte takes three cells, two digits and a space, and the sample is the middle of the third,
    // where no glyph draws. With 16 bytes a row and the top at 0, byte 0x22 is row 2, column 2, so
    // x is 6 + 2.5 cells past the hex column.
    const int x = geometry.metrics.hexColumnX + column * 3 * cell + 2 * cell + cell / 2;
    const int y = row * geometry.metrics.cellRect.height + geometry.metrics.cellRect.height / 2;
    return image.pixelColor(pane->rowsOrigin() + QPoint(x, y));
}

TEST_F(PaneWidgetTest, CellsTakeTheColoursOfTheirClass) {
    // Each colour class gets its own address so that none covers another. The patched byte also
    // differs from the lower buffer while differences are shown, and the patch colour has to win.
    state().settings.showDiffs = 1;
    state().upperPane.view().setSelection(0x10, 3);
    const Byte patched = 0x99;
    state().upperPane.addPatch(0x22, 1, &patched);
    state().upperPane.view().insertBookmark(0x40, 2);
    const QImage image = upper()->grab().toImage();
    const PaneGeometry& geometry = upper()->geometry();
    struct Case {
        const char* name;
        QColor actual;
        QColor expected;
    };
    const int cell = geometry.metrics.cellRect.width;
    const int rowMiddle = geometry.metrics.cellRect.height / 2;
    // A pixel at (x, y) of the rows, which start inside the pane's frame.
    const QPoint origin = upper()->rowsOrigin();
    // For points that belong to no byte's hex cell: the gaps beside the columns and one character
    // cell. Byte 0x20 begins the third row, hence the two row heights added to its y.
    const auto rowsPixel = [&image, origin](int x, int y) { return image.pixelColor(origin + QPoint(x, y)); };
    const Case cases[] = {
        {"selected", hexCellBackground(upper(), image, 0x11), QColor(0x00, 0x00, 0x00)},
        {"patched", hexCellBackground(upper(), image, 0x22), QColor(0xFF, 0xE0, 0xD0)},
        {"bookmarked", hexCellBackground(upper(), image, 0x40), QColor(0xD0, 0xD0, 0xFF)},
        {"differs", hexCellBackground(upper(), image, DIFFERING_ADDRESS), QColor(0xFF, 0xFF, 0xD0)},
        {"plain", hexCellBackground(upper(), image, 0x50), QColor(0xFF, 0xFF, 0xFF)},
        {"hex filler", rowsPixel(geometry.metrics.charColumnX - cell / 2, rowMiddle),
         QColor(0xFF, 0xFF, 0xFF)},
        // The byte 0x20 shows as a space: nothing but its background.
        {"plain character cell",
         rowsPixel(geometry.metrics.charColumnX + cell / 2, 2 * geometry.metrics.cellRect.height + rowMiddle),
         QColor(0xF4, 0xF4, 0xF4)},
        {"offset column", rowsPixel(geometry.metrics.hexColumnX - cell / 2, rowMiddle),
         QColor(0xFF, 0xFF, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names are compared because a failure then prints both colours as readable #rrggbb
        // text.
        EXPECT_EQ(c.actual.name(), c.expected.name());
    }
}

TEST_F(PaneWidgetTest, DifferencesPastTheOtherBufferEndAreMarked) {
    state().settings.showDiffs = 1;
    // LOWER_SIZE - 16 is 3984, a multiple of 16, so the last row both buffers share is on top and
    // the first row past the lower one follows. Selecting byte 0 keeps the selection's black out
    // of view.
    state().upperPane.setTop(LOWER_SIZE - 16);
    state().upperPane.view().setSelection(0, 1);
    const QImage image = upper()->grab().toImage();
    EXPECT_EQ(hexCellBackground(upper(), image, LOWER_SIZE - 1).name(), QColor(0xFF, 0xFF, 0xFF).name());
    EXPECT_EQ(hexCellBackground(upper(), image, LOWER_SIZE).name(), QColor(0xFF, 0xFF, 0xD0).name());
}

TEST_F(PaneWidgetTest, EmptyBufferShowsTheProgramIcon) {
    // The New command leaves the active pane with an empty buffer, the state in which the icon is
    // painted in place of rows.
    ASSERT_EQ(window->runCommand(Command::New), 1);
    ASSERT_EQ(state().upperPane.size, 0U);
    const QImage image = upper()->grab().toImage();
    const QSize rows = upper()->rowsSize();
    const QPoint origin = upper()->rowsOrigin();
    // The icon's blue face, 36 pixels in from the bottom right corner of the rows.
    const QColor face = image.pixelColor(origin + QPoint(rows.width() - 36 + 2, rows.height() - 36 + 20));
    // Only a clear excess of blue over red is asked for, so small differences in how the icon is
    // drawn do not matter. The next sample lies 40 pixels in, just left of the 36 pixel square,
    // and must show plain background.
    EXPECT_GT(face.blue(), face.red() + 60);
    // Nothing of it outside its square.
    EXPECT_EQ(image.pixelColor(origin + QPoint(rows.width() - 40, rows.height() - 20)).name(),
              QColor(0xF4, 0xF4, 0xF4).name());
}

// The pixels of address's hex cell (its two digits) that are not background
// white: 0 for a blank cell.
int inkInHexCell(PaneWidget* pane, const QImage& image, Address address) {
    const PaneGeometry& geometry = pane->geometry();
    const int cell = geometry.metrics.cellRect.width;
    const Address top = pane->buffer().view().topAddress;
    const auto row = static_cast<int>((address - top) / geometry.bytesPerRow);
    const auto column = static_cast<int>((address - top) % geometry.bytesPerRow);
    const QPoint corner = pane->rowsOrigin() + QPoint(geometry.metrics.hexColumnX + column * 3 * cell,
                                                      row * geometry.metrics.cellRect.height);
    int ink = 0;
    for (int y = 0; y < geometry.metrics.cellRect.height; ++y) {
        // The width stops after two cells, leaving out the space that separates this byte from the
        // next.
        for (int x = 0; x < 2 * cell; ++x) {
            // Any pixel that is not white counts, so the whole background of a selected or patched
            // byte would count as ink as well.
            ink += image.pixelColor(corner + QPoint(x, y)) != QColor(Qt::white) ? 1 : 0;
        }
    }
    return ink;
}

// A file placed at an address the row width does not divide, scrolled
// above its first byte with the wheel or brought there with Ctrl+Home: the
// cells before that byte are blank; the file's bytes show, in the rows that
// hold them, rather than the whole pane going blank, and the status row
// gives the first byte's value.
TEST_F(PaneWidgetTest, RowsAboveAPlacedFilesFirstByteShowBlankAndTheBytesShow) {
    const std::string path = folder.writeFile("placed.bin", countingBytes(256, 0x41));
    // openFileInActivePane opens into whichever pane is active, so the upper one is chosen first.
    // The file's 256 bytes then lie at 0x1003 to 0x1102, with nothing before them.
    state().activePane = &state().upperPane;
    ASSERT_TRUE(openFileInActivePane(state(), *window, path, 0x1003));
    paintPanes();
    for (const bool wheel : {true, false}) {
        SCOPED_TRACE(wheel ? "the wheel" : "Ctrl+Home");
        // The wheel from the first byte's row; Ctrl+Home from further down.
        state().upperPane.view().setSelection(wheel ? 0x1003 : 0x1080, 1);
        // The top is set as well as the selection, because each way of scrolling needs its own
        // start: the file's first row for the wheel, 0x1080 for Ctrl+Home.
        state().upperPane.setTop(wheel ? 0x1003 : 0x1080);
        paintPanes();
        if (wheel) {
            const QPoint point = upper()->pointOf(0x1003, true);
            QWheelEvent up(QPointF(point), upper()->mapToGlobal(QPointF(point)), QPoint(), QPoint(0, 120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(upper(), &up);
        } else {
            typeKey(upper(), Qt::Key_Home, QString(), Qt::ControlModifier);
            // Ctrl+Home must go to the first byte the file has, 0x1003, not to address 0, and the
            // value field must read that byte's 41h.
            EXPECT_EQ(state().upperPane.view().selection, Selection::of(0x1003, 1));
            EXPECT_EQ(controlText(Control::ValueField), QStringLiteral("41h"));
        }
        paintPanes();
        const Size row = upper()->geometry().bytesPerRow;
        ASSERT_GT(row, 4U);
        const Address top = state().upperPane.view().topAddress;
        // If the top were not before the file, the loop over the blank cells would run zero times
        // and prove nothing.
        ASSERT_LT(top, 0x1003U) << "the top row starts below the file";
        const QImage image = upper()->grab().toImage();
        for (Address address = top; address < 0x1003; ++address) {
            EXPECT_EQ(inkInHexCell(upper(), image, address), 0) << std::hex << address;
        }
        // The first byte shares its row with blank cells or follows them, and the byte one row
        // further down must show too, so neither a blank row nor a blank pane can pass.
        EXPECT_GT(inkInHexCell(upper(), image, 0x1003), 0);
        EXPECT_GT(inkInHexCell(upper(), image, 0x1003 + row), 0);
    }
}

} // namespace
} // namespace tav::test
