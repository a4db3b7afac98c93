#pragma once
// The panes' alignment as Align Panes left it, with the revisions of the two
// buffers it describes: an edit of either makes it stale.

#include "align/alignment.h"

#include <cstdint>

namespace tav {

struct PaneAlignment {
    Alignment alignment;
    std::uint64_t upperRevision = 0;
    std::uint64_t lowerRevision = 0;
};

} // namespace tav
