#include "source/qt/beside_event_loop.h"

#include <QEventLoop>

#include <atomic>
#include <exception>
#include <thread>

namespace tav {

bool runBesideEventLoop(const std::function<bool(WorkProgress&)>& body, WorkProgress& progress) {
    QEventLoop loop;
    std::atomic<bool> ended{false};
    bool finished = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            finished = body(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        ended.store(true);
        // By name: a functor's slot object would be freed on this thread
        // while the window's thread still runs it, which Qt's own locks make
        // safe but ThreadSanitizer, blind to them, cannot see.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the application quits: the work stops then.
    if (!ended.load()) {
        progress.cancel();
    }
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return finished;
}

} // namespace tav
