#pragma once
// The views beside the panes that View switches on and off: the map strip
// at each pane's right, the Selection, Disassembly and Results panels
// (docked at the right with the inspector). Whether each shows is kept in
// the state file from one run to the next; a hidden one costs nothing.

#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tav {

// The state file's keys; the value is "1" when the view shows.
inline constexpr std::string_view MAP_STATE_KEY = "map";
inline constexpr std::string_view SELECTION_PANEL_STATE_KEY = "selection panel";
inline constexpr std::string_view DISASSEMBLY_PANEL_STATE_KEY = "disassembly panel";
inline constexpr std::string_view RESULTS_PANEL_STATE_KEY = "results panel";
// The colour Find All's matches are marked in, "#RRGGBB"; read at start-up,
// never written, so the file holds it only when the user put it there.
inline constexpr std::string_view MATCH_COLOUR_STATE_KEY = "match colour";
inline constexpr std::string_view DIFFERENCES_PANEL_STATE_KEY = "differences panel";

[[nodiscard]] bool viewShown(const AppState& state, View view);

// View > Map, View > Selection, View > Disassembly, View > Results.
int toggleMapCommand(AppState& state, UserInterface& ui);
int toggleSelectionPanelCommand(AppState& state, UserInterface& ui);
int toggleDisassemblyPanelCommand(AppState& state, UserInterface& ui);
int toggleResultsPanelCommand(AppState& state, UserInterface& ui);
// View > Differences List: the aligned differences, docked at the right.
int toggleDifferencesPanelCommand(AppState& state, UserInterface& ui);

// Shows or hides a view, and the state file remembers it.
void setViewShown(AppState& state, UserInterface& ui, View view, bool shown);

// At start-up: each view shows when the state file says it did, and the
// match colour is the file's when it holds a readable one.
void restoreViews(AppState& state, UserInterface& ui);

// "#a8e6a0" (either case) as 0xRRGGBB; none for anything else.
[[nodiscard]] std::optional<std::uint32_t> colourOfText(std::string_view text);

} // namespace tav
