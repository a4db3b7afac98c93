#pragma once
// What a pane reads and writes of the window around it, besides its own
// buffer: the settings it paints with, the other pane it is compared with
// for the differences, and the state both panes of a window share.

#include "core/buffer_pane.h"
#include "pane/facing_rows.h"
#include "settings/settings.h"
#include "source/types.h"

#include <memory>

namespace tav {

// Kept once per window, written by both panes.
struct SharedPaneState {
    // Bytes shown in one row; written by every paint, read by the hit test,
    // the scroll arithmetic and Find next (which takes 0, a pane showing no
    // byte column, as 1).
    Size bytesPerRow = 16;
    // The row width View > Bytes per Row chose; 0: fit the pane's width.
    Size chosenBytesPerRow = 0;
    // A pointer drag is selecting in one of the panes: a press in the other
    // pane is ignored until the release.
    bool dragging = false;
    // While the panes are aligned: their facing rows, the row both show at
    // the top, and the whole rows the last paint showed. Both panes scroll
    // by it then, and each pane's topAddress is its first byte there.
    std::shared_ptr<const FacingRows> facing;
    Size facingTop = 0;
    Size facingRowsInView = 1;
    // The bytes per row facingTop counts rows of: a paint with another
    // width finds the top row anew from the panes' tops.
    Size facingBytesPerRow = 0;
    // The colours the panes are drawn in: the dark scheme's table, or null
    // for the settings' own (the light scheme).
    const ColorTable* schemeColors = nullptr;
};

struct PaneContext {
    const Settings& settings;
    const BufferPane& otherPane;
    SharedPaneState& shared;
    // The long part of a command runs: the pane takes no input meanwhile.
    const bool& workRunning;
    // Which of the two panes this is, for the facing rows of aligned panes.
    FacingSide side = FacingSide::Upper;
};

} // namespace tav
