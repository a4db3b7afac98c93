#pragma once
// The commands that read, change, search or move through the data of the
// active buffer. Each change is one patch, so one Undo takes it back.

#include "input/input_parser.h"
#include "shell/app_state.h"
#include "shell/user_interface.h"

#include <optional>

namespace tav {

// Whether id is one of the data commands (Undo .. Clear history, Redo,
// Paste Special, Go to, the bookmark commands).
[[nodiscard]] bool isDataCommand(int id);

// Runs data command id and reports its result (non-zero when handled; Undo
// All not confirmed gives 0).
int runDataCommand(AppState& state, UserInterface& ui, int id);

// The pattern of the input box's text, or none when the text is empty or
// parses to nothing. The pattern is zero-filled past its bytes, so its
// leading bytes read as a value however short it is.
[[nodiscard]] std::optional<InputPattern> typedPattern(const UserInterface& ui);

// Back to start: selection and top to the active buffer's base address.
int backToStart(AppState& state, UserInterface& ui);

} // namespace tav
