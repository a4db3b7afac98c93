/*
 * Runs long work on a thread of its own while a nested event loop keeps the window alive. run
 * starts the worker, a timer on the calling thread fills the progress row once the delay has
 * passed, and the worker's end quits the loop. Escape and the row's cancel button both go through
 * cancel, which reaches the work by progress_, set only while run is active.
 */
#include "shell/qt/work_runner.h"

#include "shell/qt/progress_row.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <exception>
#include <thread>

namespace tav {

WorkRunner::WorkRunner(QWidget& window, ProgressRow& row) : QObject(&window), window_(window), row_(row) {
    connect(&row_, &ProgressRow::cancelClicked, this, &WorkRunner::cancel);
}

void WorkRunner::cancel() {
    if (progress_ != nullptr) {
        progress_->cancel();
    }
}

WorkOutcome WorkRunner::run(const LongWork& work, WorkProgress& progress) {
    progress_ = &progress;
    QEventLoop loop;
    std::atomic<bool> ended{false};
    bool finished = false;
    std::exception_ptr failure;

    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    // With no delay the first tick comes on the loop's first pass; the slot then sets the normal
    // interval, or the timer would fire without pause.
    ticker.setInterval(progressDelay_ <= 0 ? 0 : PROGRESS_INTERVAL_MILLISECONDS);
    auto showProgress = [&] {
        const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        row_.setText(
            QString::fromStdString(progressText(work.label, progress.done(), progress.total(), seconds)));
        if (!row_.isVisible()) {
            row_.show();
            row_.raise();
        }
    };
    // The first look comes at once where the progress shows at once; it is
    // taken inside the loop, like every later one.
    connect(&ticker, &QTimer::timeout, this, [&] {
        ticker.setInterval(PROGRESS_INTERVAL_MILLISECONDS);
        if (!ended.load() && clock.elapsed() >= progressDelay_) {
            showProgress();
        }
    });

    qApp->installEventFilter(this);
    std::thread worker([&] {
        try {
            finished = work.body(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        ended.store(true);
        // The quit is queued to the loop's thread, so work that ends before exec begins still ends
        // it: the event waits until exec runs.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    ticker.start();
    loop.exec();
    // The loop also ends when the application quits: the work stops then.
    if (!ended.load()) {
        progress.cancel();
    }
    // The worker holds references to this function's locals, so it must end before they are read
    // or go away. Work that is slow to notice a cancel holds up the caller here.
    worker.join();
    ticker.stop();
    qApp->removeEventFilter(this);
    row_.hide();
    progress_ = nullptr;
    // Thrown again only after the filter, the row and progress_ are back at rest, so a failure
    // leaves the runner ready for another run.
    if (failure) {
        std::rethrow_exception(failure);
    }
    return finished ? WorkOutcome::Finished : WorkOutcome::Cancelled;
}

bool WorkRunner::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape in this window only: in a menu or a dialog it closes that.
        const auto* widget = qobject_cast<const QWidget*>(watched);
        if (widget != nullptr && widget->window() == &window_) {
            cancel();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tav
