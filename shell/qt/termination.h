#pragma once
// SIGTERM, SIGINT and SIGHUP end the editor as Exit would end its main loop
// (without the question about unsaved changes, which nobody could answer):
// the event loop returns and the shutdown sequence saves the settings.

namespace tav {

// Installs the handlers; needs a QCoreApplication. Safe to call once.
void quitEventLoopOnTermination();

} // namespace tav
