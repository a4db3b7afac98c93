#pragma once
// The value scan of the active pane, as the scan panel and the batch mode
// drive it: a first scan, the narrowing scans, Undo Scan, and the values
// written at the candidates. Each scan runs as long work ("Scanning"); a
// cancel leaves the candidates as they were. A process that has ended, or a
// mapping that went away, drops its candidates with a message naming it.

#include "inspect/inspect_types.h"
#include "scan/scan_session.h"
#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <string>
#include <string_view>

namespace tav {

// Tools > Scan Values (Ctrl+Alt+V) shows the panel (View > Scan Values
// shows or hides it, see view_panels.h) with the keys in its value field.
int openScanPanelCommand(AppState& state, UserInterface& ui);

// The active pane's scan (each pane has its own). One that was scanned in
// what the pane showed before it opened something else is started over.
[[nodiscard]] ScanSession& activeScan(AppState& state);

// A first scan of the active pane for type: valueText a number for it, or
// "unknown". False, with a message, when the value does not parse or the
// scan failed; a cancel returns false and shows nothing.
bool runFirstScan(AppState& state, UserInterface& ui, const InspectType& type, std::string_view valueText);

// A narrowing scan with the words parseNarrowing takes ("= 5", "changed").
bool runNextScan(AppState& state, UserInterface& ui, std::string_view words);

// Goes back one narrowing step; false with a message when there is none.
bool undoScan(AppState& state, UserInterface& ui);
void resetScan(AppState& state, UserInterface& ui);

// Selects the candidate's bytes at address in the active pane and scrolls there.
void selectCandidate(AppState& state, UserInterface& ui, Address address);

// Lays valueText (as the inspector's row of the scan's type takes it) as
// patches at every candidate, one undo step; or at one address.
bool writeAtCandidates(AppState& state, UserInterface& ui, std::string_view valueText);
bool writeAtCandidate(AppState& state, UserInterface& ui, Address address, std::string_view valueText);

// Writes bytes at address straight into the process pane shows, without a
// patch: what a frozen row does. error tells why not.
bool writeIntoProcess(BufferPane& pane, Address address, const InspectBytes& bytes, std::string& error);

// The bytes of valueText for the scan's type, or the refusal.
[[nodiscard]] std::optional<InspectBytes> scanValueBytes(const ScanSession& session,
                                                         std::string_view valueText, std::string& refusal);

} // namespace tav
