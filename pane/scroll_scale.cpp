/*
 * Maps a 64-bit scroll range onto a scroll bar's int range, one to one while it fits and in equal
 * larger steps beyond that.
 */
#include "pane/scroll_scale.h"

#include <limits>

namespace tav {

namespace {

constexpr std::uint64_t BAR_LIMIT = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

} // namespace

ScrollScale::ScrollScale(std::uint64_t maximumUnits) : maximumUnits_(maximumUnits) {
    if (maximumUnits <= BAR_LIMIT) {
        unitsPerStep_ = 1;
        barMaximum_ = static_cast<int>(maximumUnits);
        return;
    }
    // The smallest whole step that brings the range within the bar.
    unitsPerStep_ = maximumUnits / BAR_LIMIT + (maximumUnits % BAR_LIMIT != 0 ? 1 : 0);
    // Rounded up so the end gets a bar value of its own: 5000000000 units give a step of 3 and a
    // bar maximum of 1666666667.
    barMaximum_ =
        static_cast<int>(maximumUnits / unitsPerStep_ + (maximumUnits % unitsPerStep_ != 0 ? 1 : 0));
}

int ScrollScale::toBar(std::uint64_t units) const {
    if (units >= maximumUnits_) {
        return barMaximum_;
    }
    return static_cast<int>(units / unitsPerStep_);
}

std::uint64_t ScrollScale::fromBar(int value) const {
    if (value <= 0) {
        return 0;
    }
    // The last step can be shorter than the others, so multiplying here could overshoot the
    // maximum.
    if (value >= barMaximum_) {
        return maximumUnits_;
    }
    return static_cast<std::uint64_t>(value) * unitsPerStep_;
}

} // namespace tav
