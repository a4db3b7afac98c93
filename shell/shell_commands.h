#pragma once
// The shell's own commands: closing and exiting, New, Open File, Open
// Process, Save, About, the screen rotation and the view switches. They
// reach the user only through the UserInterface.

#include "shell/app_state.h"
#include "shell/pane_operations.h"
#include "shell/user_interface.h"

namespace tav {

// Save: a process buffer commits its patches into the process; any other
// buffer runs the file chooser on its own name until a save succeeds or the
// chooser is cancelled.
SaveOutcome saveActiveBuffer(AppState& state, UserInterface& ui);

// Asks "Do you want to save changes?" about pane when it has patches and
// saves it on Yes. True when the caller may go on and drop the patches:
// no patches, No, or Yes with a successful save. Cancel and a save that did
// not happen (chooser cancelled, failed commit) give false.
bool settleUnsavedChanges(AppState& state, UserInterface& ui, BufferPane& pane);

int closeCommand(AppState& state, UserInterface& ui);
int exitCommand(AppState& state, UserInterface& ui);
int newCommand(AppState& state, UserInterface& ui);
int openFileCommand(AppState& state, UserInterface& ui);
// Open at Address: the address typed into the input box (read as Go to reads
// it), then the file chooser; the file opens placed at that address.
int openAtAddressCommand(AppState& state, UserInterface& ui);
int openProcessCommand(AppState& state, UserInterface& ui);
// F5: the active buffer's mappings read afresh.
int refreshCommand(AppState& state, UserInterface& ui);
int saveCommand(AppState& state, UserInterface& ui);
int rotateScreenCommand(AppState& state, UserInterface& ui);
// The view switches IDM_SHOW_OFFSET .. IDM_ZOOM_IN.
int viewSwitchCommand(AppState& state, UserInterface& ui, int id);
// Clicks on the titles (1001, 1002) and the status fields (1003 .. 1005).
int controlClick(AppState& state, UserInterface& ui, int id);

} // namespace tav
