/*
 * Takes one snapshot of the settings and the active buffer, from which the check marks and greying
 * are then answered by command id. The answers are those of the moment of the call, so a later
 * edit or Copy needs a new snapshot.
 */
#include "shell/menu_state.h"

#include "shell/command_ids.h"
#include "shell/long_work.h"

namespace tav {

bool MenuState::checked(int id) const {
    if (id == IDM_ROTATE_SCREEN) {
        return rotateScreen;
    }
    if (id == IDM_EXIT_ON_CLOSE) {
        return exitOnClose;
    }
    if (id == IDM_INSPECTOR) {
        return inspector;
    }
    // The id's distance from the first switch is the flag's index: IDM_SHOW_DIFFS gives 40034 -
    // 40031 = 3.
    if (id >= IDM_SHOW_OFFSET && id <= IDM_ZOOM_IN) {
        return viewFlags[static_cast<std::size_t>(id - IDM_SHOW_OFFSET)];
    }
    return false;
}

bool MenuState::enabled(int id) const {
    // Comes first, so running work greys Undo even when there are patches; an item allowed beside
    // work still has to pass its own test below.
    if (workRunning && !runsBesideWork(id)) {
        return false;
    }
    switch (id) {
    case IDM_ROTATE_SCREEN:
        return rotateEnabled;
    case IDM_UNDO:
    case IDM_UNDO_ALL:
    case IDM_EXPORT_PATCHES:
        return undoEnabled;
    case IDM_REDO:
        return redoEnabled;
    case IDM_COPY:
        return copyEnabled;
    case IDM_PASTE:
        return pasteEnabled;
    default:
        return true;
    }
}

MenuState updateMenuState(AppState& state, const UserInterface& ui) {
    Settings& settings = state.settings;
    // An orientation other than 0 counts as rotated.
    settings.rotateScreen = ui.displayOrientation() != 0 ? 1 : 0;

    MenuState menu;
    menu.rotateScreen = settings.rotateScreen != 0;
    menu.exitOnClose = settings.exitOnClose != 0;
    for (int index = 0; index < VIEW_FLAG_COUNT; ++index) {
        menu.viewFlags[static_cast<std::size_t>(index)] = settings.viewFlag(index) != 0;
    }
    menu.inspector = state.inspectorShown;
    const BufferPane& active = *state.activePane;
    menu.rotateEnabled = ui.canRotateDisplay();
    menu.undoEnabled = active.hasPatches();
    menu.redoEnabled = active.canRedo();
    // A selection length of 0 is one that wrapped round (end just before start).
    menu.copyEnabled = active.selection.length() != 0;
    menu.pasteEnabled = state.clipboardBytes.has_value();
    menu.workRunning = state.workRunning;
    return menu;
}

} // namespace tav
