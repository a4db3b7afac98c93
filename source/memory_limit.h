#pragma once
// Buffers as large as a selection: a selection can name any length up to
// 2^64, so its copy is allocated only when it can fit in memory at all.

#include "source/types.h"

#include <optional>
#include <vector>

namespace tav {

// A zero-filled buffer of length bytes, or none when the length is more
// than the machine's memory or the allocation fails.
[[nodiscard]] std::optional<std::vector<Byte>> tryAllocateBytes(Size length);

} // namespace tav
