/*
 * Builds each chooser as a local object, runs it with exec(), which blocks until it closes, and
 * reduces the outcome to a bool.
 */
#include "dialogs/qt/chooser_dialogs.h"

#include "dialogs/qt/file_chooser_dialog.h"
#include "dialogs/qt/process_explorer_dialog.h"

namespace tav {

bool runFileChooserDialog(QWidget* owner, const Settings& settings, const ChooserPictures& pictures,
                          std::string& path, FileChooserPurpose purpose) {
    FileChooserDialog dialog(path, settings, pictures, owner, purpose);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Read while the dialog still exists; a false return does not mean that path is unchanged.
    path = dialog.resultPath();
    return accepted;
}

bool runProcessExplorerDialog(QWidget* owner, const Settings& settings, const ChooserPictures& pictures,
                              ToolHelp& toolHelp, ProcessPick& pick) {
    ProcessExplorerDialog dialog(toolHelp, pick, settings, pictures, owner);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace tav
