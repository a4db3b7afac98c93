#pragma once
// SIGINT, SIGTERM and SIGHUP, the signals that ask a program to end, have
// one handler in Tav, installed once for the three; a signal that was
// ignored when it is installed (SIGHUP under nohup) stays ignored. What the
// handler does depends on whether the window listens:
// - with a descriptor given by stopOnSignalThrough, it writes one byte there
//   and returns: the window's event loop reads it and ends as Exit would,
//   its shutdown saving the settings and a save under way cancelled and
//   cleaned up by the save itself;
// - otherwise (the batch mode, a command-line save) it removes the hidden
//   temporary files of saves under way and ends the program with the
//   signal's own status.

#include <signal.h>

namespace tav {

// Installs the handler; from any thread, any number of times.
void installStopSignalHandler();

// From now on a stop signal writes one byte to descriptor instead of ending
// the program; -1 makes it end the program again. Installs the handler.
void stopOnSignalThrough(int descriptor);

// Holds the three signals back on the calling thread while it lives; one
// that came meanwhile is handled when it goes. For the steps that give a
// temporary file a name and record the name for the handler: a signal in
// between would end the program with the name left behind.
class StopSignalsHeldBack {
public:
    StopSignalsHeldBack();
    ~StopSignalsHeldBack();
    StopSignalsHeldBack(const StopSignalsHeldBack&) = delete;
    StopSignalsHeldBack& operator=(const StopSignalsHeldBack&) = delete;

private:
    sigset_t previous_{};
};

// Removes the hidden files of the temporary files under way. Called by the
// handler, so it does nothing a signal handler may not (temporary_file.cpp).
void removeTemporaryFilesOnSignal();

} // namespace tav
