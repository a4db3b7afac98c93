#pragma once
// The views beside the panes that View switches on and off: the inspector,
// the structure panel, the map strip at each pane's right, the Selection,
// Disassembly, Results, scan and Differences panels (docked at the right,
// tabbed when several show). Each one shows and hides the one way, and whether it shows
// is kept in the state file from one run to the next; a hidden one costs
// nothing.

#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tav {

// The state file's keys; the value is "1" when the view shows.
inline constexpr std::string_view INSPECTOR_STATE_KEY = "Inspector";
inline constexpr std::string_view STRUCTURE_STATE_KEY = "Structure";
inline constexpr std::string_view MAP_STATE_KEY = "map";
inline constexpr std::string_view SELECTION_PANEL_STATE_KEY = "selection panel";
inline constexpr std::string_view DISASSEMBLY_PANEL_STATE_KEY = "disassembly panel";
inline constexpr std::string_view RESULTS_PANEL_STATE_KEY = "results panel";
inline constexpr std::string_view SCAN_PANEL_STATE_KEY = "ScanPanel";
// The colour Find All's matches are marked in, "#RRGGBB"; read at start-up,
// never written, so the file holds it only when the user put it there.
inline constexpr std::string_view MATCH_COLOUR_STATE_KEY = "match colour";
inline constexpr std::string_view DIFFERENCES_PANEL_STATE_KEY = "differences panel";

[[nodiscard]] bool viewShown(const AppState& state, View view);

// View > Inspector, Structure, Map, Selection, Disassembly, Results, Scan
// Values, Differences List: shows the view when it is hidden, else hides it.
int toggleViewCommand(AppState& state, UserInterface& ui, View view);

// Shows or hides a view, and the state file remembers it.
void setViewShown(AppState& state, UserInterface& ui, View view, bool shown);

// At start-up: each view shows when the state file says it did, in the
// order of enum View, and the match colour is the file's when it holds a
// readable one.
void restoreViews(AppState& state, UserInterface& ui);

// "#a8e6a0" (either case) as 0xRRGGBB; none for anything else.
[[nodiscard]] std::optional<std::uint32_t> colourOfText(std::string_view text);

} // namespace tav
