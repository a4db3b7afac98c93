#pragma once
// The one way into every command: menu items, the close button, title and
// status-field clicks, the input box's notifications and the context menu
// all arrive here with their id and notification code. Commands that run
// other commands (Close -> Exit -> New -> Save, the command items -> data
// commands) call back into it.

#include "shell/app_state.h"
#include "shell/user_interface.h"

namespace tav {

// Non-zero for a handled command; the exceptions (a cancelled New or Exit,
// a failed process commit, Undo All not confirmed, the layout switches that
// return 0) are those of the command table. An unknown id gives 0, and so
// does a command that may not run while work runs (see runsBesideWork).
int dispatchCommand(AppState& state, UserInterface& ui, int id, int code = 0);

// The up-down control's change request: above 0 runs Find next, 0 or below
// goes back to the start of the active buffer; nothing while work runs.
int upDownChange(AppState& state, UserInterface& ui, int delta);

// The tray icon's callback and a second start's request (WM_USER_NOTIFY):
// SHOW_REQUEST shows the windows again. Always 1.
int userNotify(UserInterface& ui, int parameter);

} // namespace tav
