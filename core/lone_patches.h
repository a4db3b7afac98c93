#pragma once
// The patches that share no byte with any other patch, by address: for each
// its first address and its index in the list. A patch alone needs no
// visible map, no oldest map and no stack of what it hides: what shows at its
// bytes is itself, and so is their oldest patch. Most patches of a long
// script of scattered writes are alone, so these are kept packed: sorted
// leaves of a few hundred keys and indices side by side, found by a binary
// search over the leaves' first keys and one within the leaf, a handful of
// cache lines however many there are, and thirteen bytes each: the first
// address, the index, and how far the patch reaches past its first byte
// when that is short (so that most searches need not look at the patch).

#include "source/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class LonePatches {
public:
    // Where an entry is: leaf and slot, or the end (leaf past the last).
    struct Place {
        std::size_t leaf = 0;
        std::size_t slot = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };
    // The largest index an entry can hold.
    static constexpr std::size_t MOST_INDEX = UINT32_MAX;

    LonePatches() = default;
    LonePatches(const LonePatches&) = delete;
    LonePatches& operator=(const LonePatches&) = delete;
    ~LonePatches();

    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] std::size_t size() const { return count_; }

    [[nodiscard]] Place end() const { return {leaves_.size(), 0}; }
    [[nodiscard]] bool atEnd(Place place) const { return place.leaf >= leaves_.size(); }
    [[nodiscard]] bool atBegin(Place place) const { return place.leaf == 0 && place.slot == 0; }
    // The first entry whose first address is above address.
    [[nodiscard]] Place upperBound(Address address) const;
    // Where an entry at first would go: a leaf and a slot in it that may be
    // one past its last entry (not a place to read then).
    [[nodiscard]] Place insertionPoint(Address first) const;
    // The entry at an insertion point or the first after it, and the one
    // before it (atBegin(point): none).
    [[nodiscard]] Place entryAt(Place point) const;
    [[nodiscard]] Place next(Place place) const;
    // The entry before place, which must not be the first.
    [[nodiscard]] Place previous(Place place) const;
    [[nodiscard]] Address first(Place place) const { return leaves_[place.leaf]->firsts[place.slot]; }
    [[nodiscard]] std::size_t index(Place place) const { return leaves_[place.leaf]->indices[place.slot]; }
    // The last byte of the entry's patch, when the entry knows it (a patch
    // of up to SHORT_REACH + 1 bytes); else nothing is known: ask the patch.
    static constexpr std::size_t SHORT_REACH = 254;
    [[nodiscard]] bool knowsLast(Place place) const {
        return leaves_[place.leaf]->reaches[place.slot] <= SHORT_REACH;
    }
    [[nodiscard]] Address last(Place place) const {
        return first(place) + leaves_[place.leaf]->reaches[place.slot];
    }

    // Adds the entry of a patch of index (at most MOST_INDEX) from first to
    // last that shares no byte with another entry's. On a lack of memory
    // throws, leaving the set as it was.
    void insert(Address first, Address last, std::size_t index) {
        insertAt(insertionPoint(first), first, last, index);
    }
    // The same at point, what insertionPoint(first) gave with nothing
    // changed since.
    void insertAt(Place point, Address first, Address last, std::size_t index);
    // The same for an entry above every other, filling leaves whole (a set
    // built in address order).
    void append(Address first, Address last, std::size_t index);
    // Removes the entry at first when it holds index; false, changing
    // nothing, when there is no such entry. Never allocates.
    bool erase(Address first, std::size_t index) noexcept;
    void clear() noexcept;
    void swap(LonePatches& other) noexcept;

private:
    static constexpr std::size_t LEAF_CAPACITY = 256;
    // Every SAMPLE_STRIDE-th key again, beside the count: a search reads
    // those two cache lines and then the sixteen keys of one stretch,
    // instead of halving its way through all the leaf's keys.
    static constexpr std::size_t SAMPLE_STRIDE = 16;
    static constexpr std::size_t SAMPLES = LEAF_CAPACITY / SAMPLE_STRIDE;
    struct Leaf {
        std::size_t count = 0;
        Address samples[SAMPLES];
        Address firsts[LEAF_CAPACITY];
        std::uint32_t indices[LEAF_CAPACITY];
        std::uint8_t reaches[LEAF_CAPACITY]; // last - first, or more than SHORT_REACH
    };
    [[nodiscard]] static std::uint8_t reachOf(Address first, Address last) {
        return static_cast<std::uint8_t>(last - first <= SHORT_REACH ? last - first : SHORT_REACH + 1);
    }

    // The leaf whose keys the key belongs among: the last whose first key is
    // at most key, or the first.
    [[nodiscard]] std::size_t leafFor(Address key) const;
    // Makes room for one more leaf in the lists (may throw).
    void reserveLeaf();
    // How many keys of leaf are at most key.
    [[nodiscard]] static std::size_t countInLeaf(const Leaf& leaf, Address key);
    // Takes the samples afresh from slot on, after the keys there changed.
    static void resample(Leaf& leaf, std::size_t slot);

    std::vector<std::unique_ptr<Leaf>> leaves_; // never empty ones
    std::vector<Address> leafFirsts_;           // each leaf's first key
    std::size_t count_ = 0;
};

} // namespace tav
