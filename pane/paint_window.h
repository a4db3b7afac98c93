#pragma once
// The bytes one paint shows: read once per paint from the pane's buffer and,
// for the difference view, from the other buffer at the same addresses.
// Cell k of the view (0 the top row's first byte, counting on across rows)
// shows own[k]; it has data when ownFirst <= k < ownCount. A view whose top
// row starts below the buffer's first byte (a file placed at an address the
// row width does not divide, or scrolled above it) has no data in the cells
// before that byte and shows them blank, the bytes after it as they are.

#include "core/edit_buffer.h"
#include "source/types.h"

#include <vector>

namespace tav {

// A paint reads at least this many bytes, however small the pane.
inline constexpr Size PAINT_WINDOW = 1024;

// The cells a view of rowCount rows of bytesPerRow bytes holds, at least PAINT_WINDOW.
[[nodiscard]] Size paintWindowCells(int rowCount, Size bytesPerRow);

class PaintWindow {
public:
    // Reads cells bytes at topAddress from buffer and, when other is given,
    // from other at the same addresses. The storage is kept from paint to
    // paint, so a pane of steady size allocates only on its first paint.
    void fill(const EditBuffer& buffer, const EditBuffer* other, Address topAddress, Size cells);

    // One row of aligned panes: count bytes at address from buffer, and
    // otherCount bytes at otherAddress from other, the bytes facing them.
    void fillFacing(const EditBuffer& buffer, Address address, Size count, const EditBuffer& other,
                    Address otherAddress, Size otherCount);

    [[nodiscard]] Size cells() const { return cells_; }
    // n: the end of the valid cells of the pane's own buffer.
    [[nodiscard]] Size ownCount() const { return ownCount_; }
    // The first of them: 0, or the cell of the buffer's first byte.
    [[nodiscard]] Size ownFirst() const { return ownFirst_; }
    // m and the first valid cell for the other buffer (0 without one).
    [[nodiscard]] Size otherCount() const { return otherCount_; }
    [[nodiscard]] Size otherFirst() const { return otherFirst_; }
    // Whether cell k holds a byte of the own or the other buffer.
    [[nodiscard]] bool ownHas(Size k) const { return k >= ownFirst_ && k < ownCount_; }
    [[nodiscard]] bool otherHas(Size k) const { return k >= otherFirst_ && k < otherCount_; }
    [[nodiscard]] bool hasOther() const { return hasOther_; }
    // The byte of cell k; only meaningful for k < ownCount().
    [[nodiscard]] Byte own(Size k) const { return own_[k]; }
    // The other buffer's byte of cell k; only meaningful for k < otherCount().
    [[nodiscard]] Byte other(Size k) const { return other_[k]; }

private:
    std::vector<Byte> own_;
    std::vector<Byte> other_;
    Size cells_ = 0;
    Size ownCount_ = 0;
    Size otherCount_ = 0;
    Size ownFirst_ = 0;
    Size otherFirst_ = 0;
    bool hasOther_ = false;
};

} // namespace tav
