#include "align/aligned_edits.h"

#include <algorithm>

namespace tav {

std::vector<AlignedEdit> editsOfAlignment(const std::vector<AlignedDifference>& differences) {
    std::vector<AlignedEdit> edits;
    edits.reserve(differences.size());
    for (auto difference = differences.rbegin(); difference != differences.rend(); ++difference) {
        // The bytes both sides have are written over; what only one side
        // has past them is inserted or deleted there.
        const Size both = std::min(difference->upperLength, difference->lowerLength);
        if (both > 0) {
            edits.push_back({EditStep::Write, difference->upper, both, difference->lower});
        }
        if (difference->lowerLength > both) {
            edits.push_back({EditStep::Insert, difference->upper + both, difference->lowerLength - both,
                             difference->lower + both});
        } else if (difference->upperLength > both) {
            edits.push_back({EditStep::Delete, difference->upper + both, difference->upperLength - both, 0});
        }
    }
    return edits;
}

} // namespace tav
