#pragma once
// What a pane reads and writes of the window around it, besides its own
// buffer: the settings it paints with, the other pane it is compared with
// for the differences, and the state both panes of a window share.

#include "core/buffer_pane.h"
#include "settings/settings.h"
#include "source/types.h"

namespace tav {

// Kept once per window, written by both panes.
struct SharedPaneState {
    // Bytes shown in one row; written by every paint, read by the hit test,
    // the scroll arithmetic and Find next (which takes 0, a pane showing no
    // byte column, as 1).
    Size bytesPerRow = 16;
    // A pointer drag is selecting in one of the panes: a press in the other
    // pane is ignored until the release.
    bool dragging = false;
};

struct PaneContext {
    const Settings& settings;
    const BufferPane& otherPane;
    SharedPaneState& shared;
    // The long part of a command runs: the pane takes no input meanwhile.
    const bool& workRunning;
};

} // namespace tav
