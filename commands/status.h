#pragma once
// The step that ends nearly every event: rewrite the three status fields for
// the active buffer and have both panes repaint.

#include "commands/app_state.h"
#include "commands/user_interface.h"

namespace tav {

// Recomputes settings.offsetSize from the larger buffer size, writes the
// position, size and value texts (where they are shown), asks both panes to repaint and a shown
// inspector to read its rows anew. Always
// true, so callers can return it as their result.
bool refreshStatus(AppState& state, UserInterface& ui);

// Writes the position, size and value texts of the active buffer, as a
// refresh does where the fields are shown.
void writeStatusTexts(const AppState& state, UserInterface& ui);

// The legends the fields show from start-up until the first refresh.
void showStatusLegends(UserInterface& ui);

} // namespace tav
