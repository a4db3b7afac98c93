#pragma once
// A byte count as a short text with a unit, for the status row and the
// process explorer.

#include "source/types.h"

#include <string>

namespace tav {

// Below 16384: "16383 B"; below 1 MiB: "97.66 K"; below 1 GiB: "1.00 M";
// from 1 GiB on: "4.000 G" (a 64-bit count, so this row also covers
// terabytes: 2^40 gives "1024.000 G"). The factors are exact powers of two,
// so only the two- or three-decimal rounding shows: 1048575 gives "1024.00 K".
[[nodiscard]] std::u16string formatSize(Size count);

} // namespace tav
