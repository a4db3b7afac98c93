#pragma once
// A real main window on the offscreen platform with two files open: the
// upper pane shows 4096 counting bytes, the lower pane a 4000-byte copy that
// differs at 0x31, the two panes sharing the height. Settings are read from and written to a temporary
// folder, and no "noname" is opened. Events go to the widgets as the toolkit would deliver them.

#include "patches/journal_format.h"
#include "window/qt/main_window.h"
#include "tests/support/command_names.h"
#include "tests/support/temporary_folder.h"

#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tav::test {

// Runs the event loop until done() holds. Each wait is for a state the code
// under test sets (a widget shown, a count changed, a flag its work
// raises), never for a span of time: the limit only ends a wait for what
// never comes, so that a fault fails the test rather than hangs it. No
// passing test comes near it, however slow the build or the machine.
inline constexpr int FAIL_SAFE_MILLISECONDS = 60000;
bool processEventsUntil(const std::function<bool()>& done, int failSafeMilliseconds = FAIL_SAFE_MILLISECONDS);

void pressMouse(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void moveMouse(QWidget* widget, QPoint point);
void releaseMouse(QWidget* widget, QPoint point, Qt::MouseButton button = Qt::LeftButton);
void clickMouse(QWidget* widget, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A key press with its text, as the keyboard delivers it.
void typeKey(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A key pressed and let go in widget as the window system delivers it: a
// key that is a shortcut of the window runs its command instead.
void pressKeys(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The crash journal of the one buffer that has one in folder's
// "state/tav/journal", once its last edit holds lastBytes: the journal is
// written on a thread of its own. Nothing when it never comes to that.
[[nodiscard]] std::optional<JournalContents> journalEndingWith(const TemporaryFolder& folder,
                                                               const std::vector<Byte>& lastBytes);

// Answers every message box that comes up while it lives with answer, as
// the user would press it, and keeps what the last one said.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer);
    // Runs the event loop until a box was answered; false when none came.
    [[nodiscard]] bool waitForABox();
    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] const QString& detail() const { return detail_; }

private:
    QTimer timer_;
    QString text_;
    QString detail_;
    bool answered_ = false;
};

// The byte at address as the buffer shows it; a failure when it has none there.
[[nodiscard]] Byte byteAt(const EditBuffer& buffer, Address address);

// Settings read from folder's "config/tav", else written to its
// "beside/config.txt"; no "noname" is opened.
[[nodiscard]] MainWindowPlaces placesIn(const TemporaryFolder& folder);

inline constexpr std::size_t UPPER_SIZE = 4096;
inline constexpr std::size_t LOWER_SIZE = 4000;
inline constexpr Address DIFFERING_ADDRESS = 0x31;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Paints both panes now, so their geometry is that of the current state.
    void paintPanes();
    [[nodiscard]] PaneWidget* upper() const { return window->paneWidget(PaneSlot::Upper); }
    [[nodiscard]] PaneWidget* lower() const { return window->paneWidget(PaneSlot::Lower); }
    [[nodiscard]] AppState& state() const { return window->state(); }
    [[nodiscard]] QString controlText(Control control) const;

    TemporaryFolder folder;
    MainWindowPlaces places;
    std::unique_ptr<MainWindow> window;
};

} // namespace tav::test
