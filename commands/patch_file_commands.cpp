/*
 * Carries the active buffer's patches to and from patch files. Each menu command gets a path from
 * the file chooser and hands it to the function that does the transfer, which shows any failure
 * itself and returns a bool; the command turns that into 1 or 0. A cancelled chooser also returns
 * 1, since nothing failed.
 */
#include "commands/patch_file_commands.h"

#include "commands/status.h"
#include "source/file_paths.h"

namespace tav {

bool exportActivePatches(AppState& state, UserInterface& ui, const std::string& path,
                         PatchFileFormat format) {
    std::string error;
    // Tested first, so that an empty patch list never reaches exportPatches and no file is written
    // for it.
    if (!state.activePane->hasPatches()) {
        error = "The buffer has no patches.";
    } else if (exportPatches(*state.activePane, path, format, error)) {
        return true;
    }
    ui.showMessage({"Cannot export the patches!", error, MessageButtons::Ok, MessageIcon::Error});
    return false;
}

bool importActivePatches(AppState& state, UserInterface& ui, const std::string& path) {
    std::string error;
    const bool imported = importPatches(*state.activePane, path, error);
    if (!imported) {
        ui.showMessage({"Cannot import the patches!", error, MessageButtons::Ok, MessageIcon::Error});
    }
    // Runs after a failed import too.
    refreshStatus(state, ui);
    return imported;
}

int exportPatchesCommand(AppState& state, UserInterface& ui) {
    // A buffer shown as a.bin proposes a.bin.tav. path lives outside the loop, so after a No the
    // chooser starts from the refused name.
    std::string path = state.activePane->displayName(true);
    path = path.empty() ? "patches.tav" : path + ".tav";
    while (true) {
        if (!ui.runFileChooser(path, FileChooserPurpose::ExportPatches)) {
            return 1;
        }
        // As Save does: another file under the chosen name is replaced only
        // when the user says so; No goes back to the chooser.
        if (namesAnotherExistingFile(path, std::string()) &&
            ui.showMessage({"The file already exists. Do you want to replace it?", path,
                            MessageButtons::YesNo, MessageIcon::Question}) != MessageAnswer::Yes) {
            continue;
        }
        return exportActivePatches(state, ui, path, patchFileFormatOf(path)) ? 1 : 0;
    }
}

int importPatchesCommand(AppState& state, UserInterface& ui) {
    std::string path = state.lastFilePath;
    if (!ui.runFileChooser(path, FileChooserPurpose::ImportPatches)) {
        return 1;
    }
    return importActivePatches(state, ui, path) ? 1 : 0;
}

} // namespace tav
