#pragma once
// The progress line of running work, as the status row and the batch mode's
// terminal line show it: "Searching 43%  2.1 GB/s".

#include "source/types.h"

#include <string>
#include <string_view>

namespace tav {

// How long work runs before its progress shows, so that quick work shows
// nothing, and how often the shown text is rewritten after that.
inline constexpr int PROGRESS_DELAY_MILLISECONDS = 400;
inline constexpr int PROGRESS_INTERVAL_MILLISECONDS = 200;

// An amount in decimal units, as transfer tools print it: "512 B", "2.1 kB",
// "345 MB", "1.0 TB"; one decimal below 10 of a unit, none from 10 on.
[[nodiscard]] std::string decimalAmount(double bytes);

// The label, how far the work is and how fast it goes: the whole percent of
// total done ("Searching 43%"), or the bytes done when total is 0 or done
// has passed it ("Searching 1.2 GB"), then two blanks and the mean rate
// over seconds ("2.1 GB/s"), left out while no time has passed.
[[nodiscard]] std::string progressText(std::string_view label, Size done, Size total, double seconds);

} // namespace tav
