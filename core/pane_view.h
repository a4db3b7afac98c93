#pragma once
// The buffer's only contact with the window that shows it: the vertical
// scroll bar and a repaint request. The Qt pane implements it; tests use a
// fake that records the calls. Positions and ranges are in units of 16 bytes.

#include "source/types.h"

namespace tav {

class PaneView {
public:
    virtual ~PaneView() = default;
    // The scroll bar runs from 0 to maximum (inclusive).
    virtual void setScrollRange(std::uint64_t maximum) = 0;
    virtual void setScrollPosition(std::uint64_t position) = 0;
    virtual void repaint() = 0;
};

} // namespace tav
