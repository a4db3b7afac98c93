#pragma once
// The edits that turn the upper buffer into the lower one, read off an
// alignment of the two: a changed difference writes the lower bytes over
// the upper ones (inserting the lower's extra bytes after them, or deleting
// the upper's), an inserted one inserts the lower bytes, a deleted one
// deletes the upper bytes.
//
// The edits run from the last difference to the first, so each one's offset
// is the upper buffer's own: nothing before it has moved yet. Made in that
// order over a copy of the upper buffer they give the lower one byte for
// byte.

#include "align/alignment.h"

#include <vector>

namespace tav {

enum class EditStep { Write, Insert, Delete };

struct AlignedEdit {
    EditStep step = EditStep::Write;
    // Where, in the upper buffer as the edits before left it.
    Size at = 0;
    Size length = 0;
    // Where a write's or an insert's bytes lie in the lower buffer.
    Size lowerFrom = 0;

    friend bool operator==(const AlignedEdit&, const AlignedEdit&) = default;
};

[[nodiscard]] std::vector<AlignedEdit> editsOfAlignment(const std::vector<AlignedDifference>& differences);

} // namespace tav
