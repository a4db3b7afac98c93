/*
 * Keeps entries sorted by address in a list of leaves with parallel arrays, beside a second list
 * of the leaves' first keys that must stay in step with it. Lookups narrow from leaf to stretch to
 * slot by counting the keys at most the one sought, and inserts and erases find their slot the
 * same way. An edit shifts the leaf's arrays, then refreshes its samples and, when slot 0 changed,
 * its first key; without either, later searches would go astray. A Place is a plain position, so
 * an insert or erase can make earlier ones stale.
 */
#include "core/lone_patches.h"

#include <algorithm>
#include <stdexcept>

namespace tav {
namespace {

// How many of the count sorted keys are at most key. Without branches, and
// with the next step's two candidates asked for ahead, so that the cache
// misses of a large leaf overlap rather than follow one another.
std::size_t countAtMost(const Address* keys, std::size_t count, Address key) {
    // The last line reads *base, so an empty array has to leave here.
    if (count == 0) {
        return 0;
    }
    const Address* base = keys;
    // Keys 10 20 30 40 50 and key 35: base moves to 30, then stays there twice because 40 is too
    // large; 30 itself counts too, giving 2 + 1 = 3.
    while (count > 1) {
        const std::size_t half = count / 2;
        __builtin_prefetch(base + half / 2);
        __builtin_prefetch(base + half + half / 2);
        base = base[half] <= key ? base + half : base;
        count -= half;
    }
    return static_cast<std::size_t>(base - keys) + (*base <= key ? 1 : 0);
}

// Doubles the room, so that the insert that follows allocates nothing and a growing list is not
// moved again for each new leaf.
template <typename Vector> void reserveOneMore(Vector& vector) {
    if (vector.size() == vector.capacity()) {
        vector.reserve(std::max<std::size_t>(16, vector.capacity() * 2));
    }
}

} // namespace

LonePatches::~LonePatches() = default;

std::size_t LonePatches::leafFor(Address key) const {
    const std::size_t atMost = countAtMost(leafFirsts_.data(), leafFirsts_.size(), key);
    return atMost == 0 ? 0 : atMost - 1;
}

LonePatches::Place LonePatches::insertionPoint(Address first) const {
    if (leaves_.empty()) {
        return {0, 0};
    }
    const std::size_t leaf = leafFor(first);
    const Leaf& found = *leaves_[leaf];
    return {leaf, countInLeaf(found, first)};
}

// A key at or above a leaf's last has its insertion point one past that leaf's entries. The entry
// to read is then slot 0 of the next leaf, which after the last leaf equals end().
LonePatches::Place LonePatches::entryAt(Place point) const {
    if (point.leaf < leaves_.size() && point.slot == leaves_[point.leaf]->count) {
        return {point.leaf + 1, 0};
    }
    return point;
}

LonePatches::Place LonePatches::upperBound(Address address) const {
    return entryAt(insertionPoint(address));
}

LonePatches::Place LonePatches::next(Place place) const {
    return place.slot + 1 < leaves_[place.leaf]->count ? Place{place.leaf, place.slot + 1}
                                                       : Place{place.leaf + 1, 0};
}

// Works from end() too, stepping back to the last entry of the last leaf. The count - 1 relies on
// no leaf being empty.
LonePatches::Place LonePatches::previous(Place place) const {
    if (place.slot > 0) {
        return {place.leaf, place.slot - 1};
    }
    return {place.leaf - 1, leaves_[place.leaf - 1]->count - 1};
}

// With 40 keys there are 3 samples, from slots 0, 16 and 32. If two are at most key, the answer is
// 16 plus the count within slots 16 to 31. The last stretch has only 8 keys, hence the min.
std::size_t LonePatches::countInLeaf(const Leaf& leaf, Address key) {
    const std::size_t sampled = (leaf.count + SAMPLE_STRIDE - 1) / SAMPLE_STRIDE;
    const std::size_t stretches = countAtMost(leaf.samples, sampled, key);
    if (stretches == 0) {
        return 0;
    }
    const std::size_t from = (stretches - 1) * SAMPLE_STRIDE;
    return from + countAtMost(leaf.firsts + from, std::min(SAMPLE_STRIDE, leaf.count - from), key);
}

void LonePatches::resample(Leaf& leaf, std::size_t slot) {
    for (std::size_t sample = slot / SAMPLE_STRIDE; sample * SAMPLE_STRIDE < leaf.count; ++sample) {
        leaf.samples[sample] = leaf.firsts[sample * SAMPLE_STRIDE];
    }
}

void LonePatches::reserveLeaf() {
    reserveOneMore(leaves_);
    reserveOneMore(leafFirsts_);
}

void LonePatches::insertAt(Place point, Address first, Address last, std::size_t index) {
    if (index > MOST_INDEX) {
        throw std::length_error("too many patches");
    }
    if (leaves_.empty()) {
        append(first, last, index);
        return;
    }
    std::size_t leafIndex = point.leaf;
    Leaf* leaf = leaves_[leafIndex].get();
    std::size_t slot = point.slot;
    if (leaf->count == LEAF_CAPACITY) {
        // Split: the upper half moves to a new leaf after it, or, for a key
        // past the leaf's last (keys coming in rising order), nothing moves
        // and the new leaf starts with the key, so such leaves stay full.
        auto fresh = std::make_unique<Leaf>();
        // What can throw comes before the first change, so the two list inserts below find room
        // and the lists stay equally long.
        reserveLeaf();
        const std::size_t kept = slot == LEAF_CAPACITY ? LEAF_CAPACITY : LEAF_CAPACITY / 2;
        fresh->count = LEAF_CAPACITY - kept;
        std::copy(leaf->firsts + kept, leaf->firsts + LEAF_CAPACITY, fresh->firsts);
        std::copy(leaf->indices + kept, leaf->indices + LEAF_CAPACITY, fresh->indices);
        std::copy(leaf->reaches + kept, leaf->reaches + LEAF_CAPACITY, fresh->reaches);
        leaf->count = kept;
        resample(*fresh, 0);
        const auto at = static_cast<std::ptrdiff_t>(leafIndex + 1);
        leafFirsts_.insert(leafFirsts_.begin() + at, fresh->count > 0 ? fresh->firsts[0] : first);
        leaves_.insert(leaves_.begin() + at, std::move(fresh));
        // Slot 200 with 128 kept becomes slot 72 of the new leaf. Slot 128 goes there as well, as
        // slot 0, and the end of the method then corrects that leaf's first key.
        if (slot >= kept) {
            slot -= kept;
            ++leafIndex;
            leaf = leaves_[leafIndex].get();
        }
    }
    // Copied from the back, since source and target overlap and a forward copy would overwrite
    // entries not yet moved.
    std::copy_backward(leaf->firsts + slot, leaf->firsts + leaf->count, leaf->firsts + leaf->count + 1);
    std::copy_backward(leaf->indices + slot, leaf->indices + leaf->count, leaf->indices + leaf->count + 1);
    std::copy_backward(leaf->reaches + slot, leaf->reaches + leaf->count, leaf->reaches + leaf->count + 1);
    leaf->firsts[slot] = first;
    leaf->indices[slot] = static_cast<std::uint32_t>(index);
    leaf->reaches[slot] = reachOf(first, last);
    ++leaf->count;
    ++count_;
    resample(*leaf, slot);
    if (slot == 0) {
        leafFirsts_[leafIndex] = first;
    }
}

void LonePatches::append(Address first, Address last, std::size_t index) {
    if (index > MOST_INDEX) {
        throw std::length_error("too many patches");
    }
    if (leaves_.empty() || leaves_.back()->count == LEAF_CAPACITY) {
        auto fresh = std::make_unique<Leaf>();
        reserveLeaf();
        leafFirsts_.push_back(first);
        leaves_.push_back(std::move(fresh));
    }
    Leaf& leaf = *leaves_.back();
    leaf.firsts[leaf.count] = first;
    leaf.indices[leaf.count] = static_cast<std::uint32_t>(index);
    leaf.reaches[leaf.count] = reachOf(first, last);
    ++leaf.count;
    resample(leaf, leaf.count - 1);
    ++count_;
}

bool LonePatches::erase(Address first, std::size_t index) noexcept {
    if (leaves_.empty()) {
        return false;
    }
    const std::size_t leafIndex = leafFor(first);
    Leaf& leaf = *leaves_[leafIndex];
    // The last key at most first is the only candidate, as entries share no byte and so no first
    // address.
    const std::size_t atMost = countInLeaf(leaf, first);
    if (atMost == 0 || leaf.firsts[atMost - 1] != first || leaf.indices[atMost - 1] != index) {
        return false;
    }
    const std::size_t slot = atMost - 1;
    std::copy(leaf.firsts + slot + 1, leaf.firsts + leaf.count, leaf.firsts + slot);
    std::copy(leaf.indices + slot + 1, leaf.indices + leaf.count, leaf.indices + slot);
    std::copy(leaf.reaches + slot + 1, leaf.reaches + leaf.count, leaf.reaches + slot);
    --leaf.count;
    --count_;
    resample(leaf, slot);
    const auto at = static_cast<std::ptrdiff_t>(leafIndex);
    // A leaf goes only when it is empty; thin ones are not merged. The reference leaf dies with
    // the erase, so nothing may use it afterwards.
    if (leaf.count == 0) {
        leaves_.erase(leaves_.begin() + at);
        leafFirsts_.erase(leafFirsts_.begin() + at);
    } else if (slot == 0) {
        leafFirsts_[leafIndex] = leaf.firsts[0];
    }
    return true;
}

void LonePatches::clear() noexcept {
    leaves_.clear();
    leafFirsts_.clear();
    count_ = 0;
}

void LonePatches::swap(LonePatches& other) noexcept {
    leaves_.swap(other.leaves_);
    leafFirsts_.swap(other.leafFirsts_);
    std::swap(count_, other.count_);
}

} // namespace tav
