#include "pane/pane_metrics.h"

#include "settings/settings.h"

#include <algorithm>
#include <limits>

namespace tav {

namespace {

constexpr int MAX_OFFSET_SIZE = 8;

// Division rounding toward minus infinity, so that a point one pixel above
// the pane lies in the row before the top row, not in the top row.
[[nodiscard]] std::int64_t floorDivide(std::int64_t numerator, std::int64_t denominator) {
    std::int64_t quotient = numerator / denominator;
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) {
        --quotient;
    }
    return quotient;
}

[[nodiscard]] int clampToInt(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

PaneLayout paneLayoutFrom(const Settings& settings) {
    PaneLayout layout;
    layout.showOffset = settings.showOffset != 0;
    layout.showBytes = settings.showBytes != 0;
    layout.showChars = settings.showChars != 0;
    layout.wordSize = settings.wordSize;
    layout.offsetSize = settings.offsetSize;
    return layout;
}

PaneLayout normalisedLayout(const PaneLayout& layout) {
    PaneLayout result = layout;
    result.wordSize = std::max(layout.wordSize, 1);
    result.offsetSize = std::clamp(layout.offsetSize, 1, MAX_OFFSET_SIZE);
    return result;
}

std::int64_t cellsPerWord(const PaneLayout& layout) {
    const std::int64_t showBytes = layout.showBytes ? 1 : 0;
    const std::int64_t showChars = layout.showChars ? 1 : 0;
    return showBytes + std::int64_t{layout.wordSize} * (showChars + 2 * showBytes);
}

PaneGeometry computeMetrics(const Rect& cell, int clientWidth, const PaneLayout& layout) {
    PaneGeometry geometry;
    geometry.layout = normalisedLayout(layout);
    geometry.clientWidth = clientWidth;
    geometry.metrics.cellRect = Rect{0, 0, cell.width, cell.height};

    const PaneLayout& used = geometry.layout;
    const std::int64_t cellWidth = std::max(cell.width, 0);
    const std::int64_t wordSize = used.wordSize;
    const std::int64_t hexColumnX = used.showOffset ? cellWidth * (2 * std::int64_t{used.offsetSize} + 1) : 0;

    // A client narrower than the offset column leaves no room, not a huge width.
    const std::int64_t room = std::max<std::int64_t>(std::int64_t{clientWidth} - hexColumnX, 0);
    const std::int64_t wordWidth = cellWidth * cellsPerWord(used);
    const std::int64_t words = wordWidth > 0 ? room / wordWidth : 0;
    std::int64_t bytesPerRow = (words * wordSize) & ~std::int64_t{1};
    // A chosen width holds whether the client is wide enough or not: what
    // passes its right edge is cut off, as the filler is.
    if (used.chosenBytesPerRow > 0 && wordWidth > 0) {
        const auto chosen = static_cast<std::int64_t>(std::min<Size>(used.chosenBytesPerRow, 1 << 16));
        bytesPerRow = (chosen + wordSize - 1) / wordSize * wordSize;
    }

    std::int64_t charColumnX = hexColumnX;
    if (used.showBytes && !used.showChars) {
        charColumnX = clientWidth;
    } else if (used.showBytes && used.showChars) {
        charColumnX = hexColumnX + cellWidth * (((2 * wordSize + 1) * bytesPerRow) / wordSize);
    }

    geometry.metrics.offsetColumnX = 0;
    geometry.metrics.hexColumnX = clampToInt(hexColumnX);
    geometry.metrics.charColumnX = clampToInt(charColumnX);
    geometry.bytesPerRow = static_cast<Size>(bytesPerRow);
    return geometry;
}

Address hitTest(const PaneGeometry& geometry, Address topAddress, int x, int y) {
    const PaneMetrics& metrics = geometry.metrics;
    const std::int64_t cellWidth = metrics.cellRect.width;
    const std::int64_t cellHeight = metrics.cellRect.height;
    if (cellWidth < 1 || cellHeight < 1) {
        return topAddress;
    }
    const std::int64_t wordSize = std::max(geometry.layout.wordSize, 1);

    std::int64_t column = 0;
    if (x < metrics.hexColumnX) {
        column = 0;
    } else if (x >= metrics.charColumnX) {
        column = (std::int64_t{x} - metrics.charColumnX) / cellWidth;
    } else {
        // The 2 x wordSize + 1 cells of a word are shared evenly among its bytes.
        column = (((std::int64_t{x} - metrics.hexColumnX) * wordSize) / (2 * wordSize + 1)) / cellWidth;
    }
    const std::int64_t row = floorDivide(y, cellHeight);

    // Both factors are bounded by the int coordinates and the int client
    // width, so the sum fits in 64 bits.
    const std::int64_t step = row * static_cast<std::int64_t>(geometry.bytesPerRow) + column;
    if (step >= 0) {
        return topAddress + static_cast<Address>(step);
    }
    const Address back = static_cast<Address>(-step);
    return back > topAddress ? 0 : topAddress - back;
}

ByteColumn columnAt(const PaneGeometry& geometry, int x) {
    return x < geometry.metrics.charColumnX ? ByteColumn::Hex : ByteColumn::Character;
}

PanePoint pointOf(const PaneGeometry& geometry, Address topAddress, Address address, ByteColumn column) {
    const PaneMetrics& metrics = geometry.metrics;
    const std::int64_t cellWidth = metrics.cellRect.width;
    const std::int64_t cellHeight = metrics.cellRect.height;
    const Size bytesPerRow = std::max<Size>(geometry.bytesPerRow, 1);
    // The row and column of address counted from the top row: an address
    // before the top lies in a row above it, its column counted from that
    // row's start.
    const bool before = address < topAddress;
    const Size distance = before ? topAddress - address : address - topAddress;
    const auto rowsAway =
        static_cast<std::int64_t>((distance + (before ? bytesPerRow - 1 : 0)) / bytesPerRow);
    const std::int64_t row = before ? -rowsAway : rowsAway;
    const auto byteInRow = static_cast<std::int64_t>(
        before ? (bytesPerRow - distance % bytesPerRow) % bytesPerRow : distance % bytesPerRow);
    const std::int64_t y = row * cellHeight + cellHeight / 2;
    if (column == ByteColumn::Character) {
        return PanePoint{clampToInt(metrics.charColumnX + byteInRow * cellWidth + cellWidth / 2),
                         clampToInt(y)};
    }
    // The 2 x wordSize + 1 cells of a word are shared evenly among its bytes,
    // as hitTest shares them.
    const std::int64_t wordSize = std::max(geometry.layout.wordSize, 1);
    const std::int64_t wordWidth = (2 * wordSize + 1) * cellWidth;
    const std::int64_t share = wordWidth / wordSize;
    const std::int64_t x =
        metrics.hexColumnX + (byteInRow / wordSize) * wordWidth + (byteInRow % wordSize) * share + share / 2;
    return PanePoint{clampToInt(x), clampToInt(y)};
}

int clientWidthFor(const Rect& cell, const PaneLayout& layout, int bytesPerRow) {
    const PaneLayout used = normalisedLayout(layout);
    const std::int64_t cellWidth = std::max(cell.width, 0);
    const std::int64_t offsetWidth =
        used.showOffset ? cellWidth * (2 * std::int64_t{used.offsetSize} + 1) : 0;
    const std::int64_t words = (std::int64_t{bytesPerRow} + used.wordSize - 1) / used.wordSize;
    return clampToInt(offsetWidth + cellsPerWord(used) * cellWidth * words);
}

int rowsInView(int clientHeight, int cellHeight) {
    if (cellHeight < 1 || clientHeight < 1) {
        return 0;
    }
    return static_cast<int>((std::int64_t{clientHeight} + cellHeight - 1) / cellHeight);
}

bool caretCell(const PaneGeometry& geometry, Address topAddress, int rows, Address address, EditState state,
               Rect& cell) {
    const PaneMetrics& metrics = geometry.metrics;
    const Size bytesPerRow = geometry.bytesPerRow;
    const bool hex = state != EditState::Character;
    if (bytesPerRow == 0 || rows < 1 || address < topAddress || metrics.cellRect.width < 1 ||
        (hex ? !geometry.layout.showBytes : !geometry.layout.showChars)) {
        return false;
    }
    const Size row = (address - topAddress) / bytesPerRow;
    if (row >= static_cast<Size>(rows)) {
        return false;
    }
    const auto column = static_cast<std::int64_t>((address - topAddress) % bytesPerRow);
    const std::int64_t width = metrics.cellRect.width;
    std::int64_t x = 0;
    if (hex) {
        // A word is 2 x wordSize digit cells and the space that closes it.
        const std::int64_t wordSize = std::max(geometry.layout.wordSize, 1);
        x = metrics.hexColumnX + (column / wordSize) * (2 * wordSize + 1) * width +
            (column % wordSize) * 2 * width + (state == EditState::LowNibble ? width : 0);
    } else {
        x = metrics.charColumnX + column * width;
    }
    cell = Rect{clampToInt(x), static_cast<int>(row) * metrics.cellRect.height, metrics.cellRect.width,
                metrics.cellRect.height};
    return true;
}

} // namespace tav
