#pragma once
// Where the keyboard moves the moving end of a selection, and which top row
// keeps it in sight. Rows are counted from the pane's top address, so Home
// and End agree with the rows the pane shows whatever address the top holds.

#include "source/address_range.h"
#include "source/types.h"

#include <cstdint>

namespace tav {

enum class CaretMove : std::uint8_t {
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    RowStart,
    RowEnd,
    DataStart,
    DataEnd,
};

// The rows the pane shows now: its top, the bytes in one row, and the whole
// rows that fit its height (a row cut by the bottom edge does not count).
struct CaretView {
    Address topAddress = 0;
    Size bytesPerRow = 1;
    Size rowsInView = 1;
};

// The address the moving end goes to from from. A move that would leave the
// data stops at its first or last byte; an end that lies outside the data
// (a click below the last row) is first brought back to the nearer end. An
// empty range always answers its address. A zero bytesPerRow or rowsInView
// counts as 1.
[[nodiscard]] Address caretTarget(CaretMove move, Address from, const AddressRange& data,
                                  const CaretView& view);

// The top after a move from from to to: a page move scrolls the rows by the
// whole rows the end moved, every move then scrolls as little as it must to
// show to. The top keeps its place within a row (its distance from the
// rows' start), so rows do not shift sideways.
[[nodiscard]] Address topFollowing(CaretMove move, Address from, Address to, const CaretView& view);

} // namespace tav
