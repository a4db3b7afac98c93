// The file chooser and the process explorer of the main window: modal
// dialogs over it, in the look of the settings and with the pictures of the
// display resources. The explorer reads /proc afresh at every fill.
#include "window/qt/main_window.h"

#include "dialogs/qt/chooser_dialogs.h"
#include "window/qt/display_resources.h"
#include "window/qt/focus_return.h"
#include "source/proc_tool_help.h"

namespace tav {

namespace {

ChooserPictures mainWindowPictures() {
    const DisplayResources& resources = displayResources();
    return ChooserPictures{resources.pictures[FOLDER_PICTURE], resources.pictures[DOCUMENT_PICTURE],
                           resources.iconSize};
}

} // namespace

bool MainWindow::runFileChooser(std::string& path, FileChooserPurpose purpose) {
    const FocusReturn focusReturn(*this);
    return runFileChooserDialog(this, state_.settings, mainWindowPictures(), path, purpose);
}

bool MainWindow::runProcessExplorer(ProcessPick& pick) {
    ProcToolHelp toolHelp;
    const FocusReturn focusReturn(*this);
    return runProcessExplorerDialog(this, state_.settings, mainWindowPictures(), toolHelp, pick);
}

} // namespace tav
