#pragma once
// The panes' alignment as Align Panes left it, with the change counts of the
// two buffers it describes: an edit of either makes it stale.

#include "align/alignment.h"

#include <cstdint>

namespace tav {

struct PaneAlignment {
    Alignment alignment;
    std::uint64_t upperChanges = 0;
    std::uint64_t lowerChanges = 0;
};

} // namespace tav
