#pragma once
// How a failed expectation shows a difference: its kind and both sides.

#include "align/alignment.h"

#include <ostream>

namespace tav {

inline void PrintTo(const AlignedDifference& difference, std::ostream* out) {
    *out << differenceKindName(difference.kind) << ' ' << difference.upper << '+' << difference.upperLength
         << ' ' << difference.lower << '+' << difference.lowerLength << (difference.exact ? "" : " (rough)");
}

} // namespace tav
