#pragma once
// The commands that read, change, search or move through the data of the
// active buffer. Each change is one patch, so one Undo takes it back.

#include "shell/app_state.h"
#include "shell/user_interface.h"

namespace tav {

// Whether id is one of the data commands (Undo .. Clear history, Redo,
// Paste Special, Go to, the bookmark commands).
[[nodiscard]] bool isDataCommand(int id);

// Runs data command id and reports its result (non-zero when handled; Undo
// All not confirmed gives 0).
int runDataCommand(AppState& state, UserInterface& ui, int id);

// Back to start: selection and top to the active buffer's base address.
int backToStart(AppState& state, UserInterface& ui);

} // namespace tav
