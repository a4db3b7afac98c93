/*
 * Works out a new top address from the current one, without touching the pane. Line and page moves
 * turn rows into a byte distance and go through two helpers that stop at either end of the address
 * space instead of wrapping. The thumb, top and bottom cases ignore the current top and count from
 * the buffer's base.
 */
#include "pane/scroll_target.h"

#include "core/buffer_pane.h"

#include <limits>

namespace tav {

namespace {

constexpr Address HIGHEST_ADDRESS = std::numeric_limits<Address>::max();

[[nodiscard]] Address moveUp(Address top, Size distance) {
    // With top 0x10 and a distance of 0x18, the whole top is subtracted, which gives 0.
    return top - (distance < top ? distance : top);
}

[[nodiscard]] Address moveDown(Address top, Size distance) {
    return distance > HIGHEST_ADDRESS - top ? HIGHEST_ADDRESS : top + distance;
}

// rows x bytesPerRow without wrapping: a distance past the address space
// reaches its end anyway.
[[nodiscard]] Size rowsDistance(std::uint64_t rows, Size bytesPerRow) {
    if (bytesPerRow != 0 && rows > HIGHEST_ADDRESS / bytesPerRow) {
        return HIGHEST_ADDRESS;
    }
    return rows * bytesPerRow;
}

} // namespace

Address scrollTarget(ScrollCode code, std::uint64_t trackPosition, const ScrollExtent& extent,
                     Size bytesPerRow) {
    const Address top = extent.topAddress;
    switch (code) {
    case ScrollCode::LineUp:
        return moveUp(top, bytesPerRow);
    case ScrollCode::LineDown:
        return moveDown(top, bytesPerRow);
    case ScrollCode::PageUp:
        // A pane that shows no whole row still moves by one.
        return moveUp(top, rowsDistance(extent.pageRows == 0 ? 1 : extent.pageRows, bytesPerRow));
    case ScrollCode::PageDown:
        return moveDown(top, rowsDistance(extent.pageRows == 0 ? 1 : extent.pageRows, bytesPerRow));
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: {
        // The thumb's position is at most size / 16, so the product stays
        // within the buffer's size; the sum wraps like every address sum.
        const Size distance = trackPosition * SCROLL_UNIT;
        if (bytesPerRow == 0) {
            return extent.baseAddress + distance;
        }
        // With 24 bytes per row and trackPosition 5, distance is 80, which holds 3 whole rows:
        // base + 72.
        return extent.baseAddress + bytesPerRow * (distance / bytesPerRow);
    }
    case ScrollCode::Top:
        return extent.baseAddress;
    case ScrollCode::Bottom:
        return extent.baseAddress + extent.size;
    case ScrollCode::EndScroll:
        break;
    }
    return top;
}

Address scrollByLines(Address topAddress, std::int64_t lines, Size bytesPerRow) {
    if (lines < 0) {
        // Negating after the cast also works for the lowest int64, whose magnitude of 2^63 no
        // int64 can hold.
        const std::uint64_t rows = 0 - static_cast<std::uint64_t>(lines);
        return moveUp(topAddress, rowsDistance(rows, bytesPerRow));
    }
    return moveDown(topAddress, rowsDistance(static_cast<std::uint64_t>(lines), bytesPerRow));
}

} // namespace tav
