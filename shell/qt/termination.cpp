/*
 * Turns termination signals into an ordinary return of the event loop. onTerminationSignal writes
 * one byte into a socket pair, the QSocketNotifier on the other end wakes in the event loop, and
 * its slot calls exit(0) there, outside the signal handler.
 */
#include "shell/qt/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace tav {

namespace {

// The handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(signalPipe[0], &byte, 1);
}

} // namespace

void quitEventLoopOnTermination() {
    // A descriptor already set means an earlier call did the work, so a second call changes
    // nothing.
    if (signalPipe[0] >= 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t count = read(signalPipe[1], &byte, 1);
        QCoreApplication::exit(0);
    });
    // The handlers go in last, when the descriptors are open and the notifier listens.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace tav
