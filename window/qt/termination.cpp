#include "window/qt/termination.h"

#include "source/stop_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

namespace tav {

namespace {

// The signal handler writes to one end; the event loop reads the other.
int signalPipe[2] = {-1, -1};

} // namespace

void quitEventLoopOnTermination() {
    if (signalPipe[0] >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t count = read(signalPipe[1], &byte, 1);
        QCoreApplication::exit(0);
    });
    stopOnSignalThrough(signalPipe[0]);
}

} // namespace tav
