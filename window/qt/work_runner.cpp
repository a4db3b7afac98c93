/*
 * Runs a command's work beside a local event loop and reports how it ended. While run waits, a
 * timer updates the progress row, and an event filter on the application turns Escape into a
 * cancel. Both ways to cancel go through progress_, which is set only during a run and belongs to
 * the caller. It holds one run, so runs must not be nested.
 */
#include "window/qt/work_runner.h"

#include "source/qt/beside_event_loop.h"
#include "window/qt/progress_row.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace tav {

WorkRunner::WorkRunner(QWidget& window, ProgressRow& row) : QObject(&window), window_(window), row_(row) {
    connect(&row_, &ProgressRow::cancelClicked, this, &WorkRunner::cancel);
}

// Only asks: run returns once the body has noticed the request and stopped.
void WorkRunner::cancel() {
    if (progress_ != nullptr) {
        progress_->cancel();
    }
}

WorkOutcome WorkRunner::run(const LongWork& work, WorkProgress& progress) {
    progress_ = &progress;
    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    // With no delay the first tick is due at once; the handler then sets the normal interval, so
    // the timer does not keep firing without pause.
    ticker.setInterval(progressDelay_ <= 0 ? 0 : PROGRESS_INTERVAL_MILLISECONDS);
    // The first look comes at once where the progress shows at once; it is
    // taken inside the loop, like every later one.
    connect(&ticker, &QTimer::timeout, this, [&] {
        ticker.setInterval(PROGRESS_INTERVAL_MILLISECONDS);
        if (clock.elapsed() < progressDelay_) {
            return;
        }
        const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        row_.setText(
            QString::fromStdString(progressText(work.label, progress.done(), progress.total(), seconds)));
        if (!row_.isVisible()) {
            row_.show();
            row_.raise();
        }
    });

    // On the whole application, because a key press goes to whichever child widget has the focus.
    qApp->installEventFilter(this);
    ticker.start();
    // Shared by the normal and the exception path. Clearing progress_ matters most: the caller's
    // object may be gone after run, and a late cancel would reach it.
    auto endRun = [&] {
        ticker.stop();
        qApp->removeEventFilter(this);
        row_.hide();
        progress_ = nullptr;
    };
    bool finished = false;
    try {
        finished = runBesideEventLoop(work.body, progress);
    } catch (...) {
        endRun();
        throw;
    }
    endRun();
    return finished ? WorkOutcome::Finished : WorkOutcome::Cancelled;
}

bool WorkRunner::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape in this window only: in a menu or a dialog it closes that.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        // Returning true consumes the key, so the focused widget does not also act on it.
        if (widget != nullptr && widget->window() == &window_) {
            cancel();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tav
