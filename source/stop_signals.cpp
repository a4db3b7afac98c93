/*
 * Routes the stop signals through one handler, which chooses what to do from a single atomic
 * descriptor read afresh at each delivery. Switching between waking a listener and ending the
 * program therefore takes only a store, with no reinstallation. The guard class masks the same
 * signals, but just for the thread that holds it.
 */
#include "source/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace tav {
namespace {

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Negative means nobody listens; 0 is a valid descriptor, hence the handler's >= 0 test.
std::atomic<int> stopDescriptor{-1};

extern "C" void onStopSignal(int signalNumber) {
    const int descriptor = stopDescriptor.load();
    if (descriptor >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(descriptor, &byte, 1);
        return;
    }
    removeTemporaryFilesOnSignal();
    // The signal is blocked while this runs: raised again with the default
    // action back, it ends the program as it would have without us once
    // this returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    ::raise(signalNumber);
}

} // namespace

void installStopSignalHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (const int signalNumber : STOP_SIGNALS) {
            struct sigaction previous {};
            // A signal that is ignored or already has a handler is left as it was.
            if (::sigaction(signalNumber, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
                (previous.sa_flags & SA_SIGINFO) != 0) {
                continue;
            }
            struct sigaction action {};
            action.sa_handler = onStopSignal;
            sigemptyset(&action.sa_mask);
            for (const int blocked : STOP_SIGNALS) {
                sigaddset(&action.sa_mask, blocked);
            }
            action.sa_flags = SA_RESTART;
            (void)::sigaction(signalNumber, &action, nullptr);
        }
    });
}

StopSignalsHeldBack::StopSignalsHeldBack() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signalNumber : STOP_SIGNALS) {
        sigaddset(&held, signalNumber);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

// Puts back the saved mask instead of unblocking, so an inner guard leaves the signals held for an
// outer one.
StopSignalsHeldBack::~StopSignalsHeldBack() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void stopOnSignalThrough(int descriptor) {
    // Stored first, so a signal caught right after installation already finds the descriptor.
    stopDescriptor.store(descriptor);
    installStopSignalHandler();
}

} // namespace tav
