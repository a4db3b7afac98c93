#pragma once
// Where the top of a pane goes for each action of its vertical scroll bar.
// The bar counts in units of 16 bytes from the buffer's base, whatever the
// number of bytes per row.

#include "source/types.h"

#include <cstdint>

namespace tav {

// The eight scroll-bar actions the pane's scroll bar and keys ask for;
// every other one (the end of a scroll among them) leaves the top where it
// is.
enum class ScrollCode : int {
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,
    Bottom = 7,
    EndScroll = 8,
};

// A page when the caller does not say how many rows the pane shows.
inline constexpr Size ROWS_PER_PAGE = 8;

// What scrollTarget reads of the buffer, and the rows a page moves: the
// whole rows the pane shows.
struct ScrollExtent {
    Address topAddress = 0;
    Address baseAddress = 0;
    Size size = 0;
    Size pageRows = ROWS_PER_PAGE;
};

// The new top address for code. trackPosition is the thumb's position in
// units of 16 bytes (read only by the two thumb codes).
// - Up stops at address 0, not at the base; down never wraps past the
//   highest address (it stops there), so scrolling down never jumps back to 0.
// - The thumb lands on base + trackPosition x 16 rounded down to a whole row
//   counted from the base; with 0 bytes per row it lands there unrounded.
// - Bottom is base + size: the top row then shows no data.
[[nodiscard]] Address scrollTarget(ScrollCode code, std::uint64_t trackPosition, const ScrollExtent& extent,
                                   Size bytesPerRow);

// The new top after scrolling by lines rows (negative: up), as that many
// line actions would leave it.
[[nodiscard]] Address scrollByLines(Address topAddress, std::int64_t lines, Size bytesPerRow);

} // namespace tav
