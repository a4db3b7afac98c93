/*
 * Turns a list of aligned stretches into display rows, and maps rows to bytes and byte offsets
 * back to rows. Each row query first brings a table of the stretches' starting rows up to date for
 * the asked width, then works from it. The table is rebuilt inside const calls, so threads sharing
 * one object need a lock around them.
 */
#include "pane/facing_rows.h"

#include <algorithm>

namespace tav {

namespace {

// Rounds the longer side up to whole rows: 20 against 50 bytes at 16 per row take 4. Even an empty
// stretch gets one row, so the starts in the table strictly increase. bytesPerRow must not be 0.
[[nodiscard]] Size rowsOf(const FacingStretch& stretch, Size bytesPerRow) {
    const Size longer = std::max(stretch.upperLength, stretch.lowerLength);
    return std::max<Size>((longer + bytesPerRow - 1) / bytesPerRow, 1);
}

[[nodiscard]] std::string bytesText(Size count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

} // namespace

FacingRows::FacingRows(std::vector<FacingStretch> stretches) : stretches_(std::move(stretches)) {}

void FacingRows::indexFor(Size bytesPerRow) const {
    // The closing total makes a built table non-empty even without stretches, so an empty one is
    // not built yet.
    if (indexedFor_ == bytesPerRow && !firstRows_.empty()) {
        return;
    }
    indexedFor_ = bytesPerRow;
    firstRows_.clear();
    firstRows_.reserve(stretches_.size() + 1);
    Size row = 0;
    for (const FacingStretch& stretch : stretches_) {
        firstRows_.push_back(row);
        row += rowsOf(stretch, bytesPerRow);
    }
    firstRows_.push_back(row);
}

Size FacingRows::rowCount(Size bytesPerRow) const {
    indexFor(std::max<Size>(bytesPerRow, 1));
    return firstRows_.back();
}

FacingRow FacingRows::row(FacingSide side, Size index, Size bytesPerRow) const {
    bytesPerRow = std::max<Size>(bytesPerRow, 1);
    indexFor(bytesPerRow);
    FacingRow shown;
    if (index >= firstRows_.back()) {
        shown.past = true;
        return shown;
    }
    // Finds the first start above index, leaving out the closing total; the stretch before it
    // holds the row. With starts 0 and 4, index 2 gives stretch 0 and, at width 16, within 32.
    const auto after = std::upper_bound(firstRows_.begin(), firstRows_.end() - 1, index);
    const auto which = static_cast<std::size_t>(after - firstRows_.begin() - 1);
    const FacingStretch& stretch = stretches_[which];
    const Size within = (index - firstRows_[which]) * bytesPerRow;
    const bool upper = side == FacingSide::Upper;
    const Size start = upper ? stretch.upper : stretch.lower;
    const Size length = upper ? stretch.upperLength : stretch.lowerLength;
    const Size otherStart = upper ? stretch.lower : stretch.upper;
    const Size otherLength = upper ? stretch.lowerLength : stretch.upperLength;
    const auto part = [&](Size total) { return within < total ? std::min(bytesPerRow, total - within) : 0; };
    shown.count = part(length);
    shown.otherCount = part(otherLength);
    shown.band = shown.count == 0;
    shown.offset = start + (shown.band ? length : within);
    shown.otherOffset = otherStart + std::min(within, otherLength);
    // The band says what it stands for on its first row.
    const Size bandStart = (length + bytesPerRow - 1) / bytesPerRow * bytesPerRow;
    // A partly filled row is no band, so 20 bytes at 16 per row put the band at 32; against 50,
    // its text counts 30 more.
    if (shown.band && within == bandStart) {
        const char* paneName = upper ? "lower pane" : "upper pane";
        shown.text = length == 0 ? bytesText(otherLength) + " only in the " + paneName
                                 : bytesText(otherLength - length) + " more in the " + paneName;
    }
    return shown;
}

Size FacingRows::rowOf(FacingSide side, Size offset, Size bytesPerRow) const {
    bytesPerRow = std::max<Size>(bytesPerRow, 1);
    indexFor(bytesPerRow);
    const bool upper = side == FacingSide::Upper;
    const auto endOf = [upper](const FacingStretch& stretch) {
        return upper ? stretch.upper + stretch.upperLength : stretch.lower + stretch.lowerLength;
    };
    // Stretches lie in order: the first whose side ends past offset holds it.
    const auto holder =
        std::partition_point(stretches_.begin(), stretches_.end(),
                             [&](const FacingStretch& stretch) { return endOf(stretch) <= offset; });
    // A stretch empty on this side ends where it starts, so the search passes over it to the one
    // with the byte.
    if (holder != stretches_.end()) {
        const auto which = static_cast<std::size_t>(holder - stretches_.begin());
        const Size start = upper ? holder->upper : holder->lower;
        return firstRows_[which] + (offset >= start ? (offset - start) / bytesPerRow : 0);
    }
    return firstRows_.back() == 0 ? 0 : firstRows_.back() - 1;
}

} // namespace tav
