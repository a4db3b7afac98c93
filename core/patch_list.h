#pragma once
// The patches of one buffer, oldest first; a later patch wins over an earlier
// one wherever they overlap.
//
// Beside the oldest-first list the patches are indexed by start address,
// grouped by the bit width of their length, so that finding the patches
// that touch a range costs about the same with a hundred thousand patches
// elsewhere as with none: for each group only the starts that lie within
// the group's longest length before the range, or inside it, are visited.

#include "core/types.h"

#include <array>
#include <cstddef>
#include <map>
#include <vector>

namespace tav {

struct Patch {
    Address address = 0;
    Size length = 0;
    Size sizeBefore = 0; // the buffer's size when the patch was added; undo restores it
    // Undo takes this patch back together with the one before it: the
    // patches of one import make one undo step.
    bool joinsPrevious = false;
    std::vector<Byte> bytes;
};

// Where one patch meets a range: count bytes of the patch, from its byte
// skip on, land at position in the range.
struct PatchOverlap {
    std::size_t index = 0; // in the list, 0 the oldest
    Size position = 0;
    Size skip = 0;
    Size count = 0;
};

class PatchList {
public:
    PatchList() = default;
    PatchList(const PatchList&) = delete;
    PatchList& operator=(const PatchList&) = delete;

    [[nodiscard]] bool empty() const { return patches_.empty(); }
    [[nodiscard]] std::size_t count() const { return patches_.size(); }
    // Oldest first.
    [[nodiscard]] auto begin() const { return patches_.begin(); }
    [[nodiscard]] auto end() const { return patches_.end(); }
    [[nodiscard]] const Patch& newest() const { return patches_.back(); }
    [[nodiscard]] const Patch& operator[](std::size_t index) const { return patches_[index]; }

    // Appends the patch as the newest. On a lack of memory throws and leaves
    // the list as it was.
    void append(Patch patch);
    void removeNewest();
    void clear();

    // Every patch that shares a byte with the length bytes at address, oldest
    // first. Addresses are taken round the 2^64 circle: a patch or range that
    // runs past the top address goes on at 0.
    void overlapping(Address address, Size length, std::vector<PatchOverlap>& overlaps) const;

    // The patch step of a byte's region class at address: walking the patches
    // oldest first, a patch that ends at or before address is passed over, the
    // first that covers it answers (true) and caps run at its end, and one that
    // starts after address caps run at its start. Sums wrap at 2^64, so a
    // patch whose end wraps never covers a byte.
    [[nodiscard]] bool classify(Address address, Size& run) const;

private:
    static constexpr int TIER_COUNT = 65;
    using Tier = std::multimap<Address, std::size_t>;

    // Visits the entries of tier whose start lies in the count addresses from
    // first on (round the circle); visit returns false to stop.
    template <typename Visit>
    static void visitStarts(const Tier& tier, Address first, Size count, Visit visit);

    std::vector<Patch> patches_;
    std::array<Tier, TIER_COUNT> tiers_;
    std::vector<Tier::iterator> entries_; // each patch's place in its tier
};

} // namespace tav
