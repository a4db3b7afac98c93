#pragma once
// View > Link Panes: while the differences show, the two panes scroll
// together by address, the one scrolled leading and the other showing the
// same addresses beside it, as two files compared byte for byte are read.
// The switch is on until it is turned off, and the state file keeps it.

#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <string_view>

namespace tav {

// The state file's key; "0" when the user turned linking off.
inline constexpr std::string_view LINK_PANES_STATE_KEY = "link panes";

// Whether the panes scroll together now: linked, with the differences shown.
[[nodiscard]] bool panesLinked(const AppState& state);

int toggleLinkPanesCommand(AppState& state, UserInterface& ui);

// At start-up: on unless the state file says it was turned off.
void restoreLinkPanes(AppState& state);

// The other pane's top goes where leader's is, when the panes scroll
// together and it is not there yet. Aligned panes instead show their facing
// rows from the shared top row: a top that leader's own moves (keys, a
// command) put elsewhere brings that row to the top, a caret moved out of
// view is followed, and both panes' tops become their first bytes there.
// True when a top moved.
bool followLinkedPane(AppState& state, const BufferPane& leader);

// Aligned panes: row becomes the shared top row as it is, the panes' tops
// and carets where they are now taken as followed.
void placeFacingTop(AppState& state, Size row);

} // namespace tav
