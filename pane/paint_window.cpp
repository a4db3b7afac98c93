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

void PaintWindow::fill(const EditBuffer& buffer, const EditBuffer* other, Address topAddress, Size cells) {
    // Grow only: a shrinking pane keeps its storage for the next paint.
    if (own_.size() < cells) {
        own_.resize(cells);
    }
    cells_ = cells;
    ownCount_ = buffer.read(topAddress, cells, own_.data());
    hasOther_ = other != nullptr;
    otherCount_ = 0;
    if (other != nullptr) {
        if (other_.size() < cells) {
            other_.resize(cells);
        }
        otherCount_ = other->read(topAddress, cells, other_.data());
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
