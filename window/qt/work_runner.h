#pragma once
// Runs the long part of a command on a thread of its own while the window's
// thread goes on with its events in a local loop: the window repaints and
// resizes, timers fire, the progress row shows what runs once it has run for
// the progress delay, and Escape in the window or the row's Cancel button
// cancels it. The worker thread runs the work's body and nothing else: it
// never touches a widget; the result is applied by the command once run
// returns, on the window's thread.

#include "commands/long_work.h"
#include "commands/progress_text.h"

#include <QObject>

class QWidget;

namespace tav {

class ProgressRow;

class WorkRunner : public QObject {
    Q_OBJECT
public:
    // window: whose Escape key cancels; row: where the progress shows.
    WorkRunner(QWidget& window, ProgressRow& row);

    // Returns when the work has ended: Finished, or Cancelled when its body
    // stopped on a cancel. An exception from the body comes out here.
    WorkOutcome run(const LongWork& work, WorkProgress& progress);
    // Cancels the running work, if any.
    void cancel();
    [[nodiscard]] bool running() const { return progress_ != nullptr; }
    // How long work runs before its progress shows; at 0 it shows at once
    // (tests that look at it without waiting).
    void setProgressDelay(int milliseconds) { progressDelay_ = milliseconds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    ProgressRow& row_;
    WorkProgress* progress_ = nullptr;
    int progressDelay_ = PROGRESS_DELAY_MILLISECONDS;
};

} // namespace tav
