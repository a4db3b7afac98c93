#pragma once
// The one way into every command: menu items, keys, the close button, title
// and status-field clicks, the input box and the context menu all arrive
// here with their command. Commands that run other commands (Close -> Exit
// -> New -> Save, the command items -> data commands) call back into it.

#include "commands/app_state.h"
#include "commands/commands.h"
#include "commands/user_interface.h"

namespace tav {

// Runs command by its row of the command table and gives its result
// (non-zero for a handled command). A command that may not run while work
// runs gives 0 then, and so does a value that names no command.
int dispatchCommand(AppState& state, UserInterface& ui, Command command);

// The up-down control's change request: above 0 runs Find next, 0 or below
// runs Find previous once a search has run; nothing while work runs.
int upDownChange(AppState& state, UserInterface& ui, int delta);

// What a second start (or the tray icon) asks of the running window.
inline constexpr int SHOW_REQUEST = 513;
// A second start given files: the running window opens them.
inline constexpr int OPEN_REQUEST = 514;

// A request from a second start or the tray icon: SHOW_REQUEST shows the
// windows again. Always 1.
int windowRequest(UserInterface& ui, int request);

} // namespace tav
