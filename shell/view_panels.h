#pragma once
// The views beside the panes that View switches on and off: the map strip
// at each pane's right, the Selection panel and the Disassembly panel
// (docked at the right with the inspector). Whether each shows is kept in
// the state file from one run to the next; a hidden one costs nothing.

#include "shell/app_state.h"
#include "shell/user_interface.h"

#include <string_view>

namespace tav {

// The state file's keys; the value is "1" when the view shows.
inline constexpr std::string_view MAP_STATE_KEY = "map";
inline constexpr std::string_view SELECTION_PANEL_STATE_KEY = "selection panel";
inline constexpr std::string_view DISASSEMBLY_PANEL_STATE_KEY = "disassembly panel";

[[nodiscard]] bool viewShown(const AppState& state, View view);

// View > Map, View > Selection, View > Disassembly.
int toggleMapCommand(AppState& state, UserInterface& ui);
int toggleSelectionPanelCommand(AppState& state, UserInterface& ui);
int toggleDisassemblyPanelCommand(AppState& state, UserInterface& ui);

// At start-up: each view shows when the state file says it did.
void restoreViews(AppState& state, UserInterface& ui);

} // namespace tav
