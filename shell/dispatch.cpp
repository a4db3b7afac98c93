#include "shell/dispatch.h"

#include "shell/command_ids.h"
#include "shell/data_commands.h"
#include "shell/inspector_commands.h"
#include "shell/long_work.h"
#include "shell/patch_file_commands.h"
#include "shell/recovery.h"
#include "shell/shell_commands.h"

namespace tav {

int dispatchCommand(AppState& state, UserInterface& ui, int id, int code) {
    static_cast<void>(code);
    // A menu item greyed while work runs may still arrive by its shortcut.
    if (state.workRunning && !runsBesideWork(id)) {
        return 0;
    }
    if (isDataCommand(id)) {
        return runDataCommand(state, ui, id);
    }
    switch (id) {
    case IDOK:
    case IDCANCEL:
        return closeCommand(state, ui);
    case ID_UPPER_TITLE:
    case ID_LOWER_TITLE:
    case ID_POSITION_FIELD:
    case ID_SIZE_FIELD:
    case ID_VALUE_FIELD:
        return controlClick(state, ui, id);
    case IDM_EXIT:
        return exitCommand(state, ui);
    case IDM_ABOUT:
        ui.showAbout();
        return 1;
    case IDM_ROTATE_SCREEN:
        return rotateScreenCommand(state, ui);
    case IDM_EXIT_ON_CLOSE:
        state.settings.exitOnClose = state.settings.exitOnClose == 0 ? 1 : 0;
        return 1;
    case IDM_NEW:
        return newCommand(state, ui);
    case IDM_OPEN_FILE:
        return openFileCommand(state, ui);
    case IDM_OPEN_AT_ADDRESS:
        return openAtAddressCommand(state, ui);
    case IDM_OPEN_PROCESS:
        return openProcessCommand(state, ui);
    case IDM_REFRESH:
        return refreshCommand(state, ui);
    case IDM_SAVE:
        return saveCommand(state, ui);
    case IDM_EXPORT_PATCHES:
        return exportPatchesCommand(state, ui);
    case IDM_IMPORT_PATCHES:
        return importPatchesCommand(state, ui);
    case IDM_INSPECTOR:
        return toggleInspectorCommand(state, ui);
    case IDM_RECOVER_EDITS:
        return recoverEditsCommand(state, ui);
    case IDM_SHOW_OFFSET:
    case IDM_SHOW_BYTES:
    case IDM_SHOW_CHARS:
    case IDM_SHOW_DIFFS:
    case IDM_SHOW_INPUT:
    case IDM_ZOOM_IN:
        return viewSwitchCommand(state, ui, id);
    default:
        // The input box's selection change (1018) carries the picked index,
        // which a command id cannot: it arrives through
        // commandBoxSelectionChange.
        return 0;
    }
}

int upDownChange(AppState& state, UserInterface& ui, int delta) {
    if (state.workRunning) {
        return 0;
    }
    if (delta > 0) {
        return dispatchCommand(state, ui, IDM_FIND_NEXT);
    }
    // Up is Find previous once a search has run; back to the start is a
    // menu item of its own.
    if (!state.searchRan) {
        return 0;
    }
    return dispatchCommand(state, ui, IDM_FIND_PREVIOUS);
}

int userNotify(UserInterface& ui, int parameter) {
    if (parameter == SHOW_REQUEST) {
        ui.showWindows();
    }
    return 1;
}

} // namespace tav
