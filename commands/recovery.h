#pragma once
// Restoring the edits a crash left in the journal folder: offered when a
// file or process is opened, and File > Other > Recover Edits..., which
// lists every journal left.

#include "commands/app_state.h"
#include "commands/user_interface.h"

namespace tav {

// Starts journaling both panes into folder (nothing for an empty folder).
void startJournals(AppState& state, const std::string& folder);

// After pane opened a file or a process: each journal left for it asks
// "Unsaved edits of NAME from DATE were found. Restore them?"; Yes lays its
// edits over the pane, No deletes it. A journal whose file changed since,
// or whose process is gone, is not replayed: a message says so and the
// journal stays. Nothing happens unless state.offerRecovery is set.
void offerRecovery(AppState& state, UserInterface& ui, BufferPane& pane);

// File > Other > Recover Edits...: every journal with its name, date and
// patch count; Restore opens its file (or process) in the active pane and
// lays its edits over it, Delete deletes it.
int recoverEditsCommand(AppState& state, UserInterface& ui);

} // namespace tav
