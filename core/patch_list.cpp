#include "core/patch_list.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace tav {
namespace {

constexpr Address TOP_ADDRESS = std::numeric_limits<Address>::max();

// Patches of length 0 form tier 0; tier k >= 1 holds lengths from 2^(k-1)
// up to 2^k - 1.
int tierOf(Size length) {
    return std::bit_width(length);
}

// How far before an address the start of a tier's patch can lie while the
// patch still reaches that address.
Size reachOf(int tier) {
    if (tier <= 1) {
        return 0;
    }
    const Size longest = tier >= 64 ? TOP_ADDRESS : (Size{1} << tier) - 1;
    return longest - 1;
}

} // namespace

template <typename Visit>
void PatchList::visitStarts(const Tier& tier, Address first, Size count, Visit visit) {
    if (count == 0) {
        return;
    }
    auto visitInclusive = [&](Address low, Address high) {
        for (auto it = tier.lower_bound(low); it != tier.end() && it->first <= high; ++it) {
            if (!visit(it->first, it->second)) {
                return false;
            }
        }
        return true;
    };
    const Size room = TOP_ADDRESS - first; // addresses after first before the top
    if (count - 1 <= room) {
        visitInclusive(first, first + (count - 1));
    } else if (visitInclusive(first, TOP_ADDRESS)) {
        visitInclusive(0, count - 2 - room);
    }
}

void PatchList::append(Patch patch) {
    const int tier = tierOf(patch.length);
    const Address start = patch.address;
    entries_.reserve(entries_.size() + 1);
    patches_.push_back(std::move(patch));
    try {
        entries_.push_back(tiers_[tier].emplace(start, patches_.size() - 1));
    } catch (...) {
        patches_.pop_back();
        throw;
    }
}

void PatchList::removeNewest() {
    if (patches_.empty()) {
        return;
    }
    tiers_[tierOf(patches_.back().length)].erase(entries_.back());
    entries_.pop_back();
    patches_.pop_back();
}

void PatchList::clear() {
    patches_.clear();
    entries_.clear();
    for (Tier& tier : tiers_) {
        tier.clear();
    }
}

void PatchList::overlapping(Address address, Size length, std::vector<PatchOverlap>& overlaps) const {
    overlaps.clear();
    if (length == 0) {
        return;
    }
    for (int tier = 1; tier < TIER_COUNT; ++tier) {
        if (tiers_[tier].empty()) {
            continue;
        }
        const Size reach = reachOf(tier);
        // Starts from reach before the range to its last byte; a window of
        // 2^64 or more holds every start.
        const bool everyStart = reach + length < reach;
        const auto visit = [&](Address start, std::size_t index) {
            const Size patchLength = patches_[index].length;
            // Two stretches of the circle meet exactly when one holds the
            // other's first byte.
            const Size startInRange = start - address;
            const Size rangeInPatch = address - start;
            if (startInRange < length) {
                overlaps.push_back({index, startInRange, 0, std::min(length - startInRange, patchLength)});
            } else if (rangeInPatch < patchLength) {
                overlaps.push_back({index, 0, rangeInPatch, std::min(length, patchLength - rangeInPatch)});
            }
            return true;
        };
        if (everyStart) {
            for (const auto& [start, index] : tiers_[tier]) {
                visit(start, index);
            }
        } else {
            visitStarts(tiers_[tier], address - reach, reach + length, visit);
        }
    }
    std::sort(overlaps.begin(), overlaps.end(),
              [](const PatchOverlap& left, const PatchOverlap& right) { return left.index < right.index; });
}

bool PatchList::classify(Address address, Size& run) const {
    auto endOf = [&](std::size_t index) { return patches_[index].address + patches_[index].length; };

    // The oldest patch that covers the address answers.
    constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();
    std::size_t covering = NONE;
    for (int tier = 1; tier < TIER_COUNT; ++tier) {
        if (tiers_[tier].empty()) {
            continue;
        }
        const Size reach = reachOf(tier);
        visitStarts(tiers_[tier], address - reach, reach + 1, [&](Address start, std::size_t index) {
            if (address >= start && address < endOf(index)) {
                covering = std::min(covering, index);
            }
            return true;
        });
    }
    if (covering != NONE) {
        run = std::min(run, endOf(covering) - address);
    }

    // Patches met before the answer that start after the address end the
    // run at their start: the nearest such start in each tier.
    for (int tier = 0; tier < TIER_COUNT; ++tier) {
        const Tier& starts = tiers_[tier];
        for (auto it = starts.upper_bound(address); it != starts.end() && it->first - address < run; ++it) {
            const std::size_t index = it->second;
            // A patch whose end wraps below the address is passed over.
            if (index < covering && address < endOf(index)) {
                run = it->first - address;
                break;
            }
        }
    }
    return covering != NONE;
}

} // namespace tav
