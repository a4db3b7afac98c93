#pragma once
// The commands that insert and delete bytes of the active buffer, and the
// typing mode (overwrite or insert) of its pane. A buffer that cannot grow
// or shrink (a process's memory, a disk) refuses them with a message that
// says why.

#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <vector>

namespace tav {

// Edit > Insert from Input: the input box's pattern inserted before the
// selection start; the inserted bytes become the selection.
int insertCommand(AppState& state, UserInterface& ui);
// Edit > Delete the Selection: the selected bytes (within the data) deleted; the
// byte after them becomes the selection.
int deleteCommand(AppState& state, UserInterface& ui);
// The Insert key: the active pane switches between overwrite and insert.
int switchInsertModeCommand(AppState& state, UserInterface& ui);
// Sets the active pane's typing mode; false, having said why, when the pane
// cannot insert (overwriting always works).
bool setInsertMode(AppState& state, UserInterface& ui, bool insert);
// Inserts bytes before the selection start of the active pane and selects
// them; false, having said why under failureText, when they cannot be.
bool insertBeforeSelection(AppState& state, UserInterface& ui, std::vector<Byte>&& bytes,
                           const char* failureText);

} // namespace tav
