#include "pane/paint_window.h"

#include <algorithm>
#include <limits>

namespace tav {

Size paintWindowCells(int rowCount, Size bytesPerRow) {
    if (rowCount <= 0 || bytesPerRow == 0) {
        return PAINT_WINDOW;
    }
    const auto rows = static_cast<Size>(rowCount);
    if (rows > std::numeric_limits<Size>::max() / bytesPerRow) {
        return std::numeric_limits<Size>::max();
    }
    const Size cells = rows * bytesPerRow;
    return cells < PAINT_WINDOW ? PAINT_WINDOW : cells;
}

namespace {

// Reads cells bytes of buffer for a view from topAddress into destination:
// from the buffer's first byte on when the view starts below it. Sets first
// to the cell of the first byte read and returns the end of the valid cells.
Size readFromTop(const EditBuffer& buffer, Address topAddress, Size cells, Byte* destination, Size& first) {
    first = 0;
    if (topAddress < buffer.baseAddress && buffer.size > 0) {
        const Size below = buffer.baseAddress - topAddress;
        if (below >= cells) {
            return 0;
        }
        first = below;
    }
    const Size count = buffer.read(topAddress + first, cells - first, destination + first);
    return count == 0 ? 0 : first + count;
}

} // namespace

void PaintWindow::fill(const EditBuffer& buffer, const EditBuffer* other, Address topAddress, Size cells) {
    // Grow only: a shrinking pane keeps its storage for the next paint.
    if (own_.size() < cells) {
        own_.resize(cells);
    }
    cells_ = cells;
    ownCount_ = readFromTop(buffer, topAddress, cells, own_.data(), ownFirst_);
    hasOther_ = other != nullptr;
    otherCount_ = 0;
    otherFirst_ = 0;
    if (other != nullptr) {
        if (other_.size() < cells) {
            other_.resize(cells);
        }
        otherCount_ = readFromTop(*other, topAddress, cells, other_.data(), otherFirst_);
    }
}

void PaintWindow::fillFacing(const EditBuffer& buffer, Address address, Size count, const EditBuffer& other,
                             Address otherAddress, Size otherCount) {
    const Size cells = std::max(count, otherCount);
    if (own_.size() < cells) {
        own_.resize(cells);
    }
    if (other_.size() < cells) {
        other_.resize(cells);
    }
    cells_ = cells;
    ownCount_ = buffer.read(address, count, own_.data());
    hasOther_ = true;
    otherCount_ = other.read(otherAddress, otherCount, other_.data());
}

} // namespace tav
