#pragma once
// The rows of two aligned panes that face each other: each stretch of the
// alignment (one the two share, or one difference) starts a row in both
// panes and takes as many rows as its longer side needs, so a row of one
// pane faces the row of the other that holds the same bytes. Where a side
// has fewer bytes than the other, its rows there are a band that says how
// many bytes the other side has ("16 bytes only in the lower pane").
// Offsets count from each buffer's first byte; rows from the first row.

#include "source/types.h"

#include <string>
#include <vector>

namespace tav {

struct FacingStretch {
    Size upper = 0;
    Size upperLength = 0;
    Size lower = 0;
    Size lowerLength = 0;
    // A difference, not a stretch the two share.
    bool differs = false;
};

enum class FacingSide { Upper, Lower };

struct FacingRow {
    // The row lies past the last stretch.
    bool past = false;
    // The side has no bytes on this row: a band.
    bool band = false;
    // This side's first byte on the row and how many it has (a band: where
    // its bytes go on after the band, and 0).
    Size offset = 0;
    Size count = 0;
    // The other side's bytes on the same row.
    Size otherOffset = 0;
    Size otherCount = 0;
    // The band's text, on its first row only.
    std::string text;
};

class FacingRows {
public:
    // stretches in order, covering both buffers from their first byte.
    explicit FacingRows(std::vector<FacingStretch> stretches);

    [[nodiscard]] Size rowCount(Size bytesPerRow) const;
    [[nodiscard]] FacingRow row(FacingSide side, Size index, Size bytesPerRow) const;
    // The row that shows the side's byte at offset (the last row past its end).
    [[nodiscard]] Size rowOf(FacingSide side, Size offset, Size bytesPerRow) const;
    [[nodiscard]] const std::vector<FacingStretch>& stretches() const { return stretches_; }

private:
    void indexFor(Size bytesPerRow) const;

    std::vector<FacingStretch> stretches_;
    // Each stretch's first row for indexedFor_ bytes per row, and one more
    // entry: the row count.
    mutable std::vector<Size> firstRows_;
    mutable Size indexedFor_ = 0;
};

} // namespace tav
