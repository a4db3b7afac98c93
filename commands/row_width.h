#pragma once
// View > Bytes per Row: the panes' rows fit the window (the default, as
// many whole words as its width holds) or hold a chosen 8, 16 or 32 bytes
// whatever its width, so that 0x1000 starts a row. The choice is kept in
// the state file, not the settings file, whose lines are fixed.

#include "commands/app_state.h"
#include "commands/user_interface.h"
#include "source/types.h"

#include <string_view>

namespace tav {

inline constexpr std::string_view ROW_WIDTH_STATE_KEY = "bytes per row";

// Sets the row width (0: fit the window), repaints and remembers it.
int chooseRowWidth(AppState& state, UserInterface& ui, Size bytesPerRow);

template <Size bytesPerRow> int rowWidthCommand(AppState& state, UserInterface& ui) {
    return chooseRowWidth(state, ui, bytesPerRow);
}
template <Size bytesPerRow> bool rowWidthChosen(const AppState& state) {
    return state.panes.chosenBytesPerRow == bytesPerRow;
}

// Takes the row width the state file keeps; "fit", a missing or a junk
// value fit the window.
void restoreRowWidth(AppState& state);

} // namespace tav
