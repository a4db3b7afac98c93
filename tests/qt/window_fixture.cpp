/*
 * Puts a real MainWindow on screen over two temporary files and drives it with events, waiting on
 * conditions instead of fixed delays. WindowTest builds the window in SetUp and shuts it down in
 * TearDown, with its settings, state and journal kept under the test's own folder. The mouse and
 * key helpers deliver their events before they return, but work the window puts off is finished
 * only by running the event loop. processEventsUntil does that, and the journal reader and the
 * message box answerer are built on it.
 */
#include "tests/qt/window_fixture.h"

#include "window/qt/static_controls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QWindow>

namespace tav::test {

// done() is asked before any event runs, so a condition that already holds returns at once. It is
// called once per pass and should be cheap and free to repeat.
bool processEventsUntil(const std::function<bool()>& done, int failSafeMilliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > failSafeMilliseconds) {
            return false;
        }
        // This call does not wait when no event is pending, so the short sleep keeps the loop from
        // spinning and lets other threads get on.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

namespace {

// Sent straight to widget and handled before the call returns; the point is in the widget's own
// coordinates.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(point), widget->mapToGlobal(QPointF(point)), button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

void pressMouse(QWidget* widget, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Qt counts the pressed button among those held during a press but no longer during its
    // release, so the two helpers pass different button sets.
    sendMouse(widget, QEvent::MouseButtonPress, point, button, button, modifiers);
}

void moveMouse(QWidget* widget, QPoint point) {
    // The left button counts as held, so this is a step of a drag and not a hover.
    sendMouse(widget, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
}

void releaseMouse(QWidget* widget, QPoint point, Qt::MouseButton button) {
    sendMouse(widget, QEvent::MouseButtonRelease, point, button, Qt::NoButton);
}

void clickMouse(QWidget* widget, QPoint point, Qt::KeyboardModifiers modifiers) {
    pressMouse(widget, point, Qt::LeftButton, modifiers);
    releaseMouse(widget, point);
}

void typeKey(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    // An event sent this way skips the window's shortcuts, so the widget gets the key even where
    // it would run a command.
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(widget, &release);
}

void pressKeys(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(widget, key, modifiers);
}

std::optional<JournalContents> journalEndingWith(const TemporaryFolder& folder,
                                                 const std::vector<Byte>& lastBytes) {
    std::optional<JournalContents> contents;
    const bool written = processEventsUntil([&] {
        const std::vector<std::string> names = folder.list("state/tav/journal");
        if (names.size() != 1) {
            return false;
        }
        const std::vector<Byte> file = folder.readFile("state/tav/journal/" + names[0]);
        std::string error;
        // The file may be read while it is still being written; a decode that fails only means
        // another pass.
        contents = decodeJournal(file.data(), file.size(), error);
        return contents && !contents->edits.empty() && contents->edits.back().bytes == lastBytes;
    });
    // After a timeout contents may still hold a journal that ends with another edit, so the result
    // of the wait decides.
    return written ? contents : std::nullopt;
}

MessageBoxAnswerer::MessageBoxAnswerer(QMessageBox::StandardButton answer) {
    QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
        // A modal box runs an event loop of its own, so the timer keeps firing while the code that
        // opened the box is blocked in it.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box->button(answer) == nullptr) {
            return;
        }
        // The texts are taken before the click, because the click ends the box.
        text_ = box->text();
        detail_ = box->informativeText();
        answered_ = true;
        box->button(answer)->click();
    });
    timer_.start(10);
}

bool MessageBoxAnswerer::waitForABox() {
    return processEventsUntil([this] { return answered_; });
}

Byte byteAt(const EditBuffer& buffer, Address address) {
    // Stays 0 when the read fails, so the caller gets a defined value along with the noted
    // failure.
    Byte byte = 0;
    EXPECT_EQ(buffer.read(address, 1, &byte), 1U);
    return byte;
}

MainWindowPlaces placesIn(const TemporaryFolder& folder) {
    MainWindowPlaces places;
    places.startup.settings = SettingsPlaces{folder.pathOf("config/tav"), folder.pathOf("beside/config.txt")};
    places.startup.noname = std::nullopt;
    places.startup.stateFile = folder.pathOf("state/tav/state");
    places.startup.journalFolder = folder.pathOf("state/tav/journal");
    return places;
}

void WindowTest::SetUp() {
    std::vector<std::uint8_t> lowerBytes = countingBytes(LOWER_SIZE);
    lowerBytes[DIFFERING_ADDRESS] = 0xEE;
    const std::string upperPath = folder.writeFile("upper.bin", countingBytes(UPPER_SIZE));
    const std::string lowerPath = folder.writeFile("lower.bin", lowerBytes);
    places = placesIn(folder);
    window = std::make_unique<MainWindow>(std::vector<std::string>{upperPath, lowerPath}, places);
    // Both panes in view: the status row in the middle.
    window->state().settings.viewMode = 0;
    // The mode was written straight into the settings, so the layout has to be run by hand for it
    // to take effect.
    window->layoutMainWindow();
    window->show();
    ASSERT_TRUE(processEventsUntil(
        [this] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }));
    window->activateWindow();
    processEventsUntil([this] { return QApplication::activeWindow() == window.get(); });
    paintPanes();
}

void WindowTest::TearDown() {
    // SetUp may have failed before there was a window. shutdown() runs while the folder still
    // exists, since the members go only after TearDown.
    if (window) {
        window->shutdown();
        window.reset();
    }
}

void WindowTest::paintPanes() {
    // Pending layout work goes first; grab() then paints at once, and its picture is not needed.
    QCoreApplication::processEvents();
    static_cast<void>(upper()->grab());
    static_cast<void>(lower()->grab());
}

QString WindowTest::controlText(Control control) const {
    const auto* label = qobject_cast<const GradientLabel*>(window->control(control));
    // A control that is not a GradientLabel gives an empty text, just as a label without text
    // does.
    return label != nullptr ? label->text() : QString();
}

} // namespace tav::test
