#include "pane/caret_move.h"

#include <algorithm>

namespace tav {

namespace {

// The column of address in rows that start at top and hold bytesPerRow
// bytes, also for an address before the top.
[[nodiscard]] Size columnOf(Address address, Address top, Size bytesPerRow) {
    if (address >= top) {
        return (address - top) % bytesPerRow;
    }
    return (bytesPerRow - (top - address) % bytesPerRow) % bytesPerRow;
}

[[nodiscard]] Address backBy(Address from, Size distance, Address first) {
    return from - first < distance ? first : from - distance;
}

[[nodiscard]] Address onBy(Address from, Size distance, Address last) {
    return last - from < distance ? last : from + distance;
}

// rows x bytesPerRow, held below 2^64.
[[nodiscard]] Size rowsOf(Size rows, Size bytesPerRow) {
    const Size most = ~Size{0};
    return rows > most / bytesPerRow ? most : rows * bytesPerRow;
}

} // namespace

Address caretTarget(CaretMove move, Address from, const AddressRange& data, const CaretView& view) {
    if (data.empty()) {
        return data.address;
    }
    const Address first = data.address;
    const Address last = data.address + (data.length - 1);
    const Size bytesPerRow = std::max<Size>(view.bytesPerRow, 1);
    const Size page = rowsOf(std::max<Size>(view.rowsInView, 1), bytesPerRow);
    const Address at = std::clamp(from, first, last);
    switch (move) {
    case CaretMove::Left:
        return backBy(at, 1, first);
    case CaretMove::Right:
        return onBy(at, 1, last);
    case CaretMove::Up:
        return backBy(at, bytesPerRow, first);
    case CaretMove::Down:
        return onBy(at, bytesPerRow, last);
    case CaretMove::PageUp:
        return backBy(at, page, first);
    case CaretMove::PageDown:
        return onBy(at, page, last);
    case CaretMove::RowStart:
        return backBy(at, columnOf(at, view.topAddress, bytesPerRow), first);
    case CaretMove::RowEnd:
        return onBy(at, bytesPerRow - 1 - columnOf(at, view.topAddress, bytesPerRow), last);
    case CaretMove::DataStart:
        return first;
    case CaretMove::DataEnd:
        return last;
    }
    return at;
}

Address topFollowing(CaretMove move, Address from, Address to, const CaretView& view) {
    const Size bytesPerRow = std::max<Size>(view.bytesPerRow, 1);
    const Size rows = std::max<Size>(view.rowsInView, 1);
    Address top = view.topAddress;
    if (move == CaretMove::PageUp && to < from) {
        // Not above the first address that starts a row like the top does.
        top = backBy(top, (from - to) / bytesPerRow * bytesPerRow, top % bytesPerRow);
    } else if (move == CaretMove::PageDown && to > from) {
        top += (to - from) / bytesPerRow * bytesPerRow;
    }
    if (to < top) {
        // Whole rows up until the row of to is the top row; a row that would
        // start below address 0 gives way to a top at 0.
        const Size column = columnOf(to, top, bytesPerRow);
        return column > to ? 0 : to - column;
    }
    const Size rowsDown = (to - top) / bytesPerRow;
    if (rowsDown >= rows) {
        return top + rowsOf(rowsDown - (rows - 1), bytesPerRow);
    }
    return top;
}

} // namespace tav
