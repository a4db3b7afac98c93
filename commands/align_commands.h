#pragma once
// Align Panes: pairs the bytes of the two panes where they moved (see
// align/alignment.h), as long work. The alignment is kept in the state
// until Unalign or the next alignment; it describes the buffers as they were
// when it ran.

#include "align/alignment.h"

#include <cstddef>
#include <string>

namespace tav {

struct AppState;
class UserInterface;

// Aligns the upper pane with the lower one. Refuses a process (its memory
// cannot grow or shrink, so nothing in it moves) and says why; a cancelled
// alignment keeps the one before. True when the panes are aligned.
bool alignPanes(AppState& state, UserInterface& ui);
void unalignPanes(AppState& state);
// The panes show the alignment's facing rows (gap bands where a side has
// no bytes), or their own rows again without one.
void showAlignmentInPanes(AppState& state);

// Whether either pane changed since the panes were aligned.
[[nodiscard]] bool alignmentIsStale(const AppState& state);

// Find next / previous difference while the panes are aligned: the nearest
// difference of the alignment after (before) the active pane's selection
// start is selected in both panes, each pane showing its own side of it
// (one byte at the place where a side has none), and both scroll to it.
// A stale alignment is offered to be made again first. Returns non-zero
// when a difference was selected.
int stepAlignedDifference(AppState& state, UserInterface& ui, bool next);

// View > Align Panes and View > Unalign, as the menus run them: the views
// beside the panes follow.
int alignPanesCommand(AppState& state, UserInterface& ui);
int unalignPanesCommand(AppState& state, UserInterface& ui);

// The difference at index of the alignment selected in both panes, each
// showing its own side of it, and scrolled to. 0 when there is none there.
int showAlignedDifference(AppState& state, UserInterface& ui, std::size_t index);

// Take Upper (fromUpper) or Take Lower: the other pane's bytes of the
// difference at index become this pane's bytes there, as one undo step:
// the bytes both sides have are overwritten, and where the two sides differ
// in length the rest is inserted or deleted. The difference leaves the
// alignment and the later ones move with the bytes. A buffer that cannot
// grow or shrink refuses a difference of two lengths with its reason. A
// stale alignment is offered to be made again first. Non-zero when the
// bytes were copied.
int takeAlignedDifference(AppState& state, UserInterface& ui, std::size_t index, bool fromUpper);

// One line of the differences list: KIND, the upper address and length, the
// lower address and length, tab-separated, numbers in upper-case hex.
[[nodiscard]] std::string differenceLine(const AlignedDifference& difference, Address upperBase,
                                         Address lowerBase);

} // namespace tav
