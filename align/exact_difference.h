#pragma once
// The differences between two short stretches, byte by byte: the stretch
// between two agreements of an alignment, which may hold several edits that
// lie too near each other for an anchor to fall between them.
//
// The walk is Myers' O(ND) difference (fewest bytes inserted plus deleted),
// bounded by a cost: once more than mostCost bytes would have to be inserted
// or deleted, the stretch counts as too big to diff exactly and nothing is
// returned (a stretch of bytes that changed wholesale, random against
// random, costs nearly its length and is best shown as one change anyway).
//
// The shortest script may pair bytes that agree by chance, a byte here and
// there inside a change: an equal run between two differences joins them
// into one when it is no longer than the bytes that differ on either side of
// it (the larger of its upper and lower lengths, on both sides). Runs longer
// than that stay, so a change of 5 bytes 20 bytes before an insert of 8 comes
// out as the two.

#include "align/alignment.h"

#include <optional>
#include <vector>

namespace tav {

// The differences of upper[0, upperLength) against lower[0, lowerLength),
// offsets counted from each one's first byte, or nothing when the cost is
// over mostCost.
[[nodiscard]] std::optional<std::vector<AlignedDifference>>
exactDifferences(const Byte* upper, Size upperLength, const Byte* lower, Size lowerLength, Size mostCost);

} // namespace tav
