#pragma once
// SIGTERM, SIGINT and SIGHUP end the editor as Exit would end its main loop
// (without the question about unsaved changes, which nobody could answer):
// the event loop returns and the shutdown sequence saves the settings. The
// signals' one handler (source/stop_signals.h) tells the loop through a
// socket; a signal ignored when the editor starts (nohup) stays ignored.

namespace tav {

// Installs the handlers; needs a QCoreApplication. Safe to call once.
void quitEventLoopOnTermination();

} // namespace tav
