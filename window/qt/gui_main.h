#pragma once
// The graphical editor's entry: the Qt application, the hand-over to a copy
// that already runs, the main window and its event loop.

#include <string>
#include <vector>

namespace tav {

// files: at most two paths, for the upper and the lower pane. Returns the
// exit status: 0 after Exit or a hand-over the running copy handled, 1 when
// there is no display, the running copy did not answer, or the main window
// could not be made.
int guiMain(int argc, char** argv, const std::vector<std::string>& files);

} // namespace tav
