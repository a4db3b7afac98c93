// The one handler of the stop signals (SIGINT, SIGTERM, SIGHUP), each case
// in a child process so that the test program's own signals stay as they
// were: with the window's descriptor a signal is a byte there and the
// program goes on; without one it ends the program with the signal's
// status; a signal that was ignored stays ignored. The temporary file tests
// show the hidden files it removes on the way out.

#include "source/stop_signals.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace tav {
namespace {

// Runs body in a forked child and returns its wait status.
int statusOfChild(const std::function<void()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return status;
}

TEST(StopSignals, WithADescriptorEachSignalIsAByteAndTheProgramGoesOn) {
    const int status = statusOfChild([] {
        int ends[2];
        if (::pipe(ends) != 0) {
            ::_exit(10);
        }
        stopOnSignalThrough(ends[1]);
        int bytes = 0;
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            ::raise(signalNumber);
            char byte = 0;
            bytes += ::read(ends[0], &byte, 1) == 1 && byte == 1 ? 1 : 0;
        }
        ::_exit(bytes);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(StopSignals, WithoutADescriptorASignalEndsTheProgramWithItsStatus) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const int status = statusOfChild([signalNumber] {
            int ends[2];
            if (::pipe(ends) != 0) {
                ::_exit(10);
            }
            // Given and taken back: the signal ends the program again.
            stopOnSignalThrough(ends[1]);
            stopOnSignalThrough(-1);
            ::raise(signalNumber);
            ::_exit(11);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
    }
}

TEST(StopSignals, ASignalIgnoredBeforeStaysIgnored) {
    const int status = statusOfChild([] {
        ::signal(SIGHUP, SIG_IGN);
        installStopSignalHandler();
        ::raise(SIGHUP);
        ::_exit(12);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 12);
}

} // namespace
} // namespace tav
