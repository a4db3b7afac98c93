/*
 * Steps through the rows of a buffer whose memory map leaves gaps, and answers hit tests, caret
 * moves and scroll actions in those rows. Without a memory map the public functions fall back on
 * plain address arithmetic or on the scroll, caret and hit-test functions for contiguous data.
 * With one, nextRow and previousRow make the single steps, rowsAway repeats them, and the caret,
 * scroll and pointer functions build on rowsAway. Nothing is kept between calls: the top address
 * and the map are read afresh from the arguments.
 */
#include "pane/pane_rows.h"

#include "core/buffer_pane.h"

#include <algorithm>
#include <limits>

namespace tav {

namespace {

constexpr Address HIGHEST_ADDRESS = std::numeric_limits<Address>::max();

[[nodiscard]] Address nextRow(const MemoryMap& map, Address address, Size bytesPerRow) {
    if (UnmappedGap gap; map.gapAt(address, gap)) {
        // A gap that reaches the highest address has no row below it. Its own start comes back,
        // since gap.last + 1 would wrap to 0; dataRowAway takes the unchanged address as the end
        // of the rows.
        return gap.last == HIGHEST_ADDRESS ? gap.start : gap.last + 1;
    }
    // The sum is held at the highest address instead of wrapping: with 3 addresses left and 16
    // bytes per row the answer is HIGHEST_ADDRESS.
    const Address next = bytesPerRow > HIGHEST_ADDRESS - address ? HIGHEST_ADDRESS : address + bytesPerRow;
    // A row that runs into a gap is followed by the gap's row.
    if (UnmappedGap gap; map.gapAt(next, gap)) {
        // The gap's start, not next itself: from 0xFF8 with 16 bytes per row and a gap starting at
        // 0x1000, next is 0x1008 and the answer 0x1000.
        return gap.start;
    }
    return next;
}

[[nodiscard]] Address previousRow(const MemoryMap& map, Address address, Size bytesPerRow) {
    if (UnmappedGap gap; map.gapAt(address, gap)) {
        address = gap.start;
    }
    // Tested after the move to the gap's start, so a gap beginning at 0 stops here as well and
    // address - 1 below cannot wrap.
    if (address == 0) {
        return 0;
    }
    if (UnmappedGap gap; map.gapAt(address - 1, gap)) {
        return gap.start;
    }
    // The row above ends where this one starts; it begins no lower than the
    // start of its mapping, where a gap's row lies above it.
    const MappedSpan* span = map.spanAt(address - 1);
    const Address lower = address >= bytesPerRow ? address - bytesPerRow : 0;
    // span is used without a null test, which relies on the map placing an address that is in no
    // gap inside a span. With a mapping from 0x1000, address 0x1008 and 16 bytes per row, lower is
    // 0xFF8 and the answer 0x1000.
    return std::max(lower, span->start);
}

// The mapped byte nearest address in the direction of a move: address itself
// when mapped, else the first byte past its gap (forward) or the last before
// it (back); address when there is none that way.
[[nodiscard]] Address mappedByteFrom(const MemoryMap& map, Address address, bool forward) {
    UnmappedGap gap;
    if (!map.gapAt(address, gap)) {
        return address;
    }
    if (forward) {
        return gap.last == HIGHEST_ADDRESS ? address : gap.last + 1;
    }
    return gap.start == 0 ? address : gap.start - 1;
}

// The first data row rows rows from the row at address (negative: up),
// stepping over gap rows; address's own row when no data row lies that way.
[[nodiscard]] Address dataRowAway(const EditBuffer& buffer, Address row, std::int64_t rows,
                                  Size bytesPerRow) {
    Address target = rowsAway(buffer, row, rows, bytesPerRow);
    const std::int64_t step = rows < 0 ? -1 : 1;
    // A target on a gap row moves on in the same direction, so a page move can cover more rows
    // than asked. The loop ends because rowsAway returns its argument unchanged at either end of
    // the address space.
    while (paneRowAt(buffer, target).gap) {
        const Address next = rowsAway(buffer, target, step, bytesPerRow);
        if (next == target) {
            return row;
        }
        target = next;
    }
    return target;
}

// The last byte of the row at row: bytesPerRow on, held inside its mapping.
[[nodiscard]] Address rowLastByte(const MemoryMap& map, Address row, Size bytesPerRow) {
    const MappedSpan* span = map.spanAt(row);
    const Address end = bytesPerRow > HIGHEST_ADDRESS - row ? HIGHEST_ADDRESS : row + bytesPerRow;
    // Both ends are exclusive, hence the - 1. For a row at 0x1000 in a mapping that ends at
    // 0x1008, 16 bytes per row give min(0x1010, 0x1008) - 1 = 0x1007.
    return std::min(end, span != nullptr ? span->end : end) - 1;
}

} // namespace

// Outside a gap the address comes back as given, not rounded to a row start, so a view may begin
// in the middle of a counted row.
PaneRow paneRowAt(const EditBuffer& buffer, Address address) {
    const MemoryMap* map = buffer.memoryMap();
    if (UnmappedGap gap; map != nullptr && map->gapAt(address, gap)) {
        return {gap.start, true, gap.last};
    }
    return {address, false, 0};
}

Address rowStartOf(const EditBuffer& buffer, Address address, Size bytesPerRow) {
    if (bytesPerRow == 0) {
        bytesPerRow = 1;
    }
    const MemoryMap* map = buffer.memoryMap();
    const MappedSpan* span = map != nullptr ? map->spanAt(address) : nullptr;
    // An address in a gap also ends up here and is rounded from 0, not moved to the gap's start; a
    // caller that may hold one has to test for the gap first.
    if (span == nullptr) {
        return address / bytesPerRow * bytesPerRow;
    }
    // For a mapping from 0x1004, address 0x1017 lies 0x13 bytes in; 16 bytes per row round that to
    // 0x10, so the row starts at 0x1014.
    return span->start + (address - span->start) / bytesPerRow * bytesPerRow;
}

Address rowsAway(const EditBuffer& buffer, Address address, std::int64_t rows, Size bytesPerRow) {
    const MemoryMap* map = buffer.memoryMap();
    if (map == nullptr) {
        return scrollByLines(address, rows, bytesPerRow);
    }
    // Gaps and mapping starts break the even spacing, so rows are walked one at a time and the
    // cost grows with their number. At most one of the two loops runs.
    for (; rows > 0; --rows) {
        address = nextRow(*map, address, bytesPerRow);
    }
    for (; rows < 0; ++rows) {
        address = previousRow(*map, address, bytesPerRow);
    }
    return address;
}

Address rowAtScrollPosition(const BufferPane& buffer, std::uint64_t position, Size bytesPerRow) {
    const MemoryMap* map = buffer.memoryMap();
    const Size distance = position * SCROLL_UNIT;
    if (map == nullptr) {
        const ScrollExtent extent{buffer.view().topAddress, buffer.baseAddress, buffer.size};
        return scrollTarget(ScrollCode::ThumbPosition, position, extent, bytesPerRow);
    }
    const Address address = map->addressAtLine(distance);
    // A gap gives its own row. With 0 bytes per row a mapped address is returned as it is, there
    // being no row to round to.
    if (map->spanAt(address) == nullptr || bytesPerRow == 0) {
        return paneRowAt(buffer, address).address;
    }
    return rowStartOf(buffer, address, bytesPerRow);
}

Address hitTestRows(const PaneGeometry& geometry, const EditBuffer& buffer, Address topAddress, int x,
                    int y) {
    const int cellHeight = geometry.metrics.cellRect.height;
    if (buffer.memoryMap() == nullptr || cellHeight < 1 || geometry.metrics.cellRect.width < 1) {
        return hitTest(geometry, topAddress, x, y);
    }
    // Rounds toward minus infinity, so that points just above the pane fall in row -1: with cells
    // 16 high, y = -1 and y = -16 give -1, y = -17 gives -2. Widening y first keeps the negation
    // of the lowest int from overflowing.
    const std::int64_t row =
        y >= 0 ? y / cellHeight : -((-static_cast<std::int64_t>(y) + cellHeight - 1) / cellHeight);
    const Address rowAddress =
        rowsAway(buffer, paneRowAt(buffer, topAddress).address, row, geometry.bytesPerRow);
    const PaneRow shown = paneRowAt(buffer, rowAddress);
    if (shown.gap) {
        return shown.address;
    }
    // The offset inside the row, 0 to cellHeight - 1, so hitTest counts from rowAddress and adds
    // no rows of its own. For y = -1 and cells 16 high it is 15.
    const int yInRow = static_cast<int>(static_cast<std::int64_t>(y) - row * cellHeight);
    return hitTest(geometry, rowAddress, x, yInRow);
}

Address caretTargetInRows(const EditBuffer& buffer, CaretMove move, Address from, const CaretView& view) {
    const MemoryMap* map = buffer.memoryMap();
    if (map == nullptr) {
        return caretTarget(move, from, AddressRange{buffer.baseAddress, buffer.size}, view);
    }
    const Size bytesPerRow = std::max<Size>(view.bytesPerRow, 1);
    const auto page = static_cast<std::int64_t>(std::max<Size>(view.rowsInView, 1));
    const Address first = map->lowest();
    const Address last = map->highestEnd() - 1;
    // The clamp comes first: last is mapped, so a gap met after it has a mapped byte above, and
    // the forward search finds one.
    const Address at = mappedByteFrom(*map, std::clamp(from, first, last), true);
    const Address row = rowStartOf(buffer, at, bytesPerRow);
    const Size column = at - row;
    const auto sameColumn = [&](Address targetRow) {
        // In a shorter row the caret lands on the last byte: column 12 in a row of 8 bytes becomes
        // 7. The column is worked out from the caret at each call, so the next move starts from 7.
        // When dataRowAway finds no row that way it returns the caret's own row, and the caret
        // stays put.
        return std::min(targetRow + column, rowLastByte(*map, targetRow, bytesPerRow));
    };
    switch (move) {
    case CaretMove::Left:
        return at == first ? at : mappedByteFrom(*map, at - 1, false);
    case CaretMove::Right:
        return at == last ? at : mappedByteFrom(*map, at + 1, true);
    case CaretMove::Up:
        return sameColumn(dataRowAway(buffer, row, -1, bytesPerRow));
    case CaretMove::Down:
        return sameColumn(dataRowAway(buffer, row, 1, bytesPerRow));
    case CaretMove::PageUp:
        return sameColumn(dataRowAway(buffer, row, -page, bytesPerRow));
    case CaretMove::PageDown:
        return sameColumn(dataRowAway(buffer, row, page, bytesPerRow));
    case CaretMove::RowStart:
        return row;
    case CaretMove::RowEnd:
        return rowLastByte(*map, row, bytesPerRow);
    case CaretMove::DataStart:
        return first;
    case CaretMove::DataEnd:
        return last;
    }
    return at;
}

Address topFollowingInRows(const EditBuffer& buffer, CaretMove move, Address from, Address to,
                           const CaretView& view) {
    if (buffer.memoryMap() == nullptr) {
        return topFollowing(move, from, to, view);
    }
    const Size bytesPerRow = std::max<Size>(view.bytesPerRow, 1);
    const auto rows = static_cast<std::int64_t>(std::max<Size>(view.rowsInView, 1));
    Address top = paneRowAt(buffer, view.topAddress).address;
    // The top pages only if the caret really moved that way; a page key at the data's end leaves
    // the view alone.
    if (move == CaretMove::PageUp && to < from) {
        top = rowsAway(buffer, top, -rows, bytesPerRow);
    } else if (move == CaretMove::PageDown && to > from) {
        top = rowsAway(buffer, top, rows, bytesPerRow);
    }
    const Address toRow = rowStartOf(buffer, to, bytesPerRow);
    if (toRow < top) {
        return toRow;
    }
    // Puts to's row last in view, rows - 1 rows below the new top, a gap between them counting as
    // one row. This also catches a page move that went further to get past a gap.
    if (toRow > rowsAway(buffer, top, rows - 1, bytesPerRow)) {
        return rowsAway(buffer, toRow, -(rows - 1), bytesPerRow);
    }
    return top;
}

Address scrollRowsTarget(const BufferPane& buffer, ScrollCode code, std::uint64_t trackPosition,
                         Size bytesPerRow, Size pageRows) {
    if (buffer.memoryMap() == nullptr) {
        const ScrollExtent extent{buffer.view().topAddress, buffer.baseAddress, buffer.size, pageRows};
        return scrollTarget(code, trackPosition, extent, bytesPerRow);
    }
    const Address top = buffer.view().topAddress;
    const auto page = static_cast<std::int64_t>(std::max<Size>(pageRows, 1));
    switch (code) {
    case ScrollCode::LineUp:
        return rowsAway(buffer, top, -1, bytesPerRow);
    case ScrollCode::LineDown:
        return rowsAway(buffer, top, 1, bytesPerRow);
    case ScrollCode::PageUp:
        return rowsAway(buffer, top, -page, bytesPerRow);
    case ScrollCode::PageDown:
        return rowsAway(buffer, top, page, bytesPerRow);
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack:
        return rowAtScrollPosition(buffer, trackPosition, bytesPerRow);
    case ScrollCode::Top:
        return buffer.baseAddress;
    case ScrollCode::Bottom:
        // The address just past the range, not the start of its last row.
        return buffer.baseAddress + buffer.size;
    case ScrollCode::EndScroll:
        break;
    }
    return top;
}

} // namespace tav
