#pragma once
// Names one of the two pane windows by its control id: the upper one shows
// upperPane and carries title 1001, the lower one lowerPane and title 1002,
// whichever of them is laid out in the main area.

namespace tav {

enum class PaneSlot : int { Upper = 1006, Lower = 1007 };

} // namespace tav
