#include "commands/dispatch.h"

namespace tav {

int dispatchCommand(AppState& state, UserInterface& ui, Command command) {
    if (!isCommand(command)) {
        return 0;
    }
    // A menu item greyed while work runs may still arrive by its shortcut.
    const CommandRow& row = commandRow(command);
    if (state.workRunning && !row.besideWork) {
        return 0;
    }
    return row.run(state, ui);
}

int upDownChange(AppState& state, UserInterface& ui, int delta) {
    if (state.workRunning) {
        return 0;
    }
    if (delta > 0) {
        return dispatchCommand(state, ui, Command::FindNext);
    }
    // Up is Find previous once a search has run; back to the start is a
    // menu item of its own.
    if (!state.searchRan) {
        return 0;
    }
    return dispatchCommand(state, ui, Command::FindPrevious);
}

int windowRequest(UserInterface& ui, int request) {
    if (request == SHOW_REQUEST) {
        ui.showWindows();
    }
    return 1;
}

} // namespace tav
