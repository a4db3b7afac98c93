#pragma once
// The bounds of a run of differing bytes between two buffers compared at
// equal addresses, so the difference search can stop once per run: a byte
// differs where both buffers have data and their bytes differ, or where
// only one of them has data there. Where neither has data the run ends.

#include "source/types.h"
#include "source/work_progress.h"

namespace tav {

class BufferSnapshot;

// The first address at or after from at which the two do not differ: from
// itself when they agree there. A run that reaches the top of the address
// space ends there (~0). Cancelled through progress, it returns from.
[[nodiscard]] Address differingRunEnd(const BufferSnapshot& upper, const BufferSnapshot& lower, Address from,
                                      WorkProgress* progress = nullptr);

// The lowest address of the run of differing bytes that holds at, going no
// lower than the lower of the two bases; at itself where they agree there.
// Cancelled through progress, it returns at.
[[nodiscard]] Address differingRunStart(const BufferSnapshot& upper, const BufferSnapshot& lower, Address at,
                                        WorkProgress* progress = nullptr);

} // namespace tav
