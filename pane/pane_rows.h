#pragma once
// The rows a pane shows, one after another. A file buffer's rows follow each
// other bytesPerRow bytes apart. In a buffer with mappings (a process) every
// unmapped gap is one row of its own, so moving a row down from the last row
// of a mapping shows the gap, and one more row down the next mapping's first
// row; terabytes between two libraries take one row, not billions.
//
// A top address inside a gap stands for that gap's row.

#include "core/buffer_pane.h"
#include "pane/caret_move.h"
#include "pane/pane_metrics.h"
#include "pane/scroll_target.h"
#include "source/types.h"

#include <cstdint>

namespace tav {

struct PaneRow {
    // The row's first byte; for a gap row the gap's start.
    Address address = 0;
    bool gap = false;
    // The last address of the gap (a gap row only).
    Address gapLast = 0;
};

// The row that shows address when it is a row's start (or lies in a gap).
[[nodiscard]] PaneRow paneRowAt(const EditBuffer& buffer, Address address);

// The start of the row that holds address: rows are counted from address 0
// in a file, from the start of its mapping in a process. bytesPerRow 0 counts as 1.
[[nodiscard]] Address rowStartOf(const EditBuffer& buffer, Address address, Size bytesPerRow);

// The start of the row rows rows below the row at address (negative: above).
// Up stops at address 0 and down at the highest address (or the gap above the
// highest mapping), as a scroll bar's ends do; with 0 bytes per row only gap
// rows move.
[[nodiscard]] Address rowsAway(const EditBuffer& buffer, Address address, std::int64_t rows,
                               Size bytesPerRow);

// The row a scroll position (in units of 16 bytes, as BufferPane counts them)
// falls in: rounded down to a whole row counted from its mapping's start (for
// a file, from the base).
[[nodiscard]] Address rowAtScrollPosition(const BufferPane& buffer, std::uint64_t position, Size bytesPerRow);

// hitTest over these rows: the byte under (x, y) for a view whose top row
// starts at topAddress; a point on a gap row gives the gap's start.
[[nodiscard]] Address hitTestRows(const PaneGeometry& geometry, const EditBuffer& buffer, Address topAddress,
                                  int x, int y);

// scrollTarget over these rows: lines and pages step row by row (a gap is one
// row), the thumb lands by rowAtScrollPosition, Top and Bottom at the ends of
// the range. A buffer without mappings gets scrollTarget's answer.
[[nodiscard]] Address scrollRowsTarget(const BufferPane& buffer, ScrollCode code, std::uint64_t trackPosition,
                                       Size bytesPerRow, Size pageRows);

// caretTarget over these rows: the caret never rests in a gap. Left and Right
// step over a gap to the byte beyond it, Up, Down and the page moves skip gap
// rows and keep the column (held inside the target row's mapping), Home and
// End stay in the caret's row, the data's ends are the lowest and the last
// mapped byte. A buffer without mappings gets caretTarget's answer.
[[nodiscard]] Address caretTargetInRows(const EditBuffer& buffer, CaretMove move, Address from,
                                        const CaretView& view);
// topFollowing over these rows: a page move scrolls by the rows the caret
// moved, then the top moves as little as it must to show to's row.
[[nodiscard]] Address topFollowingInRows(const EditBuffer& buffer, CaretMove move, Address from, Address to,
                                         const CaretView& view);

} // namespace tav
