#pragma once
// The commands that read, change, search or move through the data of the
// active buffer. Each change is one patch, so one Undo takes it back.

#include "input/input_parser.h"
#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <optional>

namespace tav {

// Each takes the active buffer; non-zero when handled (Undo All not
// confirmed gives 0).
int undoCommand(AppState& state, UserInterface& ui);
int undoAllCommand(AppState& state, UserInterface& ui);
int redoCommand(AppState& state, UserInterface& ui);
int copyCommand(AppState& state, UserInterface& ui);
int pasteCommand(AppState& state, UserInterface& ui);
// What the desktop's clipboard holds, as one patch at the selection start.
int pasteSpecialCommand(AppState& state, UserInterface& ui);
int selectAllCommand(AppState& state, UserInterface& ui);
// Brings the input box forward for typing a pattern.
int findCommand(AppState& state, UserInterface& ui);
int findNextCommand(AppState& state, UserInterface& ui);
int findPreviousCommand(AppState& state, UserInterface& ui);
// The nearest byte after (before) the selection start at which the two
// panes differ, whatever the input box holds.
int findNextDifferenceCommand(AppState& state, UserInterface& ui);
int findPreviousDifferenceCommand(AppState& state, UserInterface& ui);
// Back to start: selection and top to the active buffer's base address.
int backToStartCommand(AppState& state, UserInterface& ui);
// The input box's commands, on its text.
int fillCommand(AppState& state, UserInterface& ui);
int writeCommand(AppState& state, UserInterface& ui);
int xorCommand(AppState& state, UserInterface& ui);
int andCommand(AppState& state, UserInterface& ui);
int clearHistoryCommand(AppState& state, UserInterface& ui);
int goToCommand(AppState& state, UserInterface& ui);
// Edit > Go To...: asks for an address (see go_to.h) until one is given or
// the question is cancelled, then selects the byte there as Go to does.
int goToAddressCommand(AppState& state, UserInterface& ui);
int insertBookmarkCommand(AppState& state, UserInterface& ui);
// Scrolls to bookmark n, 0 (oldest) .. 7 (newest).
int jumpToBookmarkCommand(AppState& state, UserInterface& ui, int n);
int resetBookmarksCommand(AppState& state, UserInterface& ui);

// The pattern of the input box's text, or none when the text is empty or
// parses to nothing. The pattern is zero-filled past its bytes, so its
// leading bytes read as a value however short it is.
[[nodiscard]] std::optional<InputPattern> typedPattern(const UserInterface& ui);

// The same, telling the user why a text that is refused gives no pattern
// (a malformed X"...", a value its type cannot take).
[[nodiscard]] std::optional<InputPattern> typedPatternOrSay(UserInterface& ui);
// The same for what writes bytes: a masked pattern (with wildcards) is
// refused too, saying so.
[[nodiscard]] std::optional<InputPattern> typedBytesOrSay(UserInterface& ui);

} // namespace tav
