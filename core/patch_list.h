#pragma once
// The patches of one buffer, oldest first; a later patch wins over an earlier
// one wherever they overlap.
//
// Beside the oldest-first list two maps of the address space are kept, each
// a set of disjoint stretches keyed by their first address:
// - the visible map says which patch shows at each patched byte (the newest
//   that holds it), so a read costs the stretches that show in its range,
//   however many patches lie stacked beneath them;
// - the oldest map says which patch is the oldest to hold each byte, which is
//   what decides a byte's region class.
// Adding a patch cuts into the stretches it covers; the stretches it hides
// are kept on a stack and put back when it is taken back, so adding and
// taking back cost the stretches they touch, and taking back every patch
// costs no more than adding them did.
//
// A patch that shares no byte with any other (most of a long script of
// scattered writes) stays out of both maps: it is one entry of the lone
// patches (lone_patches.h), where it shows and is the oldest at every byte
// it has. Once a newer patch reaches one of its bytes it moves into the maps
// (before the newer one is laid, as if it had been laid there in its turn:
// it hides nothing) and stays there, so taking a patch back never needs
// memory: it only erases entries and puts back nodes it kept.

#include "core/lone_patches.h"
#include "core/patch.h"
#include "core/patch_chunks.h"
#include "source/types.h"

#include <cstddef>
#include <map>
#include <vector>

namespace tav {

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

    // Appends the patch as the newest. A patch of some length must carry at
    // least one byte (std::invalid_argument otherwise). On a lack of memory,
    // or past LonePatches::MOST_INDEX patches (std::length_error), throws and
    // leaves the list as it was.
    // Takes patch over only when it succeeds: after a throw it is as it was.
    void append(Patch&& patch);
    // Appends the patches of batch, oldest first, as that many appends would,
    // and empties batch. Into an empty list (a journal restored at an open)
    // the patches that share no byte with another go in by address, without
    // a search each, which makes a million scattered ones cost a sort. On a
    // lack of memory throws, leaving the list and batch as they were.
    void appendAll(std::vector<Patch>&& batch);
    void removeNewest();
    // Overwrites the newest patch's bytes with as many from bytes (it must
    // hold all of them, not a repeating pattern); where it shows stays.
    void overwriteNewest(const Byte* bytes);
    // Removes the newest patch and hands it back (the list must not be
    // empty). Never runs out of memory.
    [[nodiscard]] Patch takeNewest();
    // Removes every patch and hands them back, oldest first.
    [[nodiscard]] std::vector<Patch> takeAll();
    void clear();
    // Trades every patch and map with other's; costs nothing however many
    // patches either holds, and no iterator or node moves.
    void swap(PatchList& other) noexcept;

    // Calls visit(position, patch, skip, count) for every stretch of the
    // length bytes at address where a patch shows: count bytes of patch, from
    // its byte skip on, land at position in the range. Stretches come in
    // rising position order and never overlap; visit returns false to stop. Addresses are taken round the
    // 2^64 circle: a patch or range that runs past the top address goes on
    // at 0.
    template <typename Visit> void forEachVisible(Address address, Size length, Visit visit) const;

    // The patch step of a byte's region class at address: walking the patches
    // oldest first, a patch that ends at or before address is passed over, the
    // first that covers it answers (true) and caps run at its end, and one that
    // starts after address caps run at its start. Sums wrap at 2^64, so a
    // patch whose end wraps never covers a byte.
    [[nodiscard]] bool classify(Address address, Size& run) const;

private:
    // Where one patch shows, from the key address to last (inclusive): its
    // bytes from the key's distance from its address on.
    struct Piece {
        Address last = 0;
        std::size_t index = 0;
    };
    // The bytes from the key address to last (inclusive) whose oldest patch
    // is index.
    struct Segment {
        Address last = 0;
        std::size_t index = 0;
    };
    using VisibleMap = std::map<Address, Piece>;
    using OldestMap = std::map<Address, Segment>;
    // A stretch of the circle that does not wrap: first to last, inclusive;
    // skip is the offset of first in its patch.
    struct Part {
        Address first = 0;
        Address last = 0;
        Size skip = 0;
    };
    // How a patch was laid into the maps: where its hidden pieces start on
    // the stack, and how many of them its first part hid;
    // and, for a patch in the oldest map, the segment that holds its first
    // byte: older segments stay until their patch goes, and newer patches
    // only fill gaps, so the segment is there when this patch is taken back.
    // Only a patch laid into the maps in its turn has one: a lone patch
    // hides nothing, and neither does one that moved into the maps later.
    struct Mark {
        std::size_t index = 0; // the patch's
        std::size_t hiddenFrom = 0;
        std::size_t hiddenByFirstPart = 0;
        OldestMap::const_iterator firstSegment{};
    };

    // Refuses a patch with a length but no bytes; drops bytes past its length.
    static void checkAndTrim(Patch& patch);
    // Lays patches_[index], the newest of those laid, among the lone patches
    // or into the maps (appending its mark); on a throw everything is as it
    // was.
    void lay(std::size_t index);
    // Moves the lone patches of indices into the maps, with nodes from the
    // spares (enough of them taken before).
    void promote(const std::vector<std::size_t>& indices, VisibleMap& spareVisible, OldestMap& spareOldest);
    // The lone patches that share a byte with part.
    void lonesIn(const Part& part, std::vector<std::size_t>& indices) const;
    // The first lone patch that reaches address or lies after it.
    [[nodiscard]] LonePatches::Place firstLoneReaching(Address address) const;
    [[nodiscard]] Address lastOf(std::size_t index) const {
        return patches_[index].address + (patches_[index].length - 1);
    }
    [[nodiscard]] Address loneLast(LonePatches::Place place) const {
        return lone_.knowsLast(place) ? lone_.last(place) : lastOf(lone_.index(place));
    }
    // Lays every patch of patches_ into the empty maps (see appendAll).
    void layAll();

    // The one or two parts a patch of length bytes at address covers.
    static int partsOf(Address address, Size length, Part parts[2]);
    // Whether the oldest map holds the patch: a length and an end that does
    // not wrap (a patch that wraps never covers a byte in classify).
    static bool coversBytes(const Patch& patch);

    // The counts and the laying walk from first, the first piece or segment
    // that reaches the part.
    [[nodiscard]] std::size_t countVisibleIn(const Part& part, VisibleMap::const_iterator first) const;
    [[nodiscard]] std::size_t countGapsIn(const Part& part, OldestMap::const_iterator first) const;
    void showPart(const Part& part, std::size_t index, VisibleMap& spare, VisibleMap::const_iterator first);
    void unshowPart(const Part& part, std::size_t hiddenFrom, std::size_t hiddenTo);
    // Returns the segment that holds the part's first byte afterwards.
    OldestMap::const_iterator fillGaps(const Part& part, std::size_t index, OldestMap& spare,
                                       OldestMap::const_iterator first);
    // Takes out the segments of patch index in the part, from first (what
    // fillGaps returned) on.
    void unfillGaps(const Part& part, std::size_t index, OldestMap::const_iterator first);
    [[nodiscard]] VisibleMap::const_iterator firstVisibleReaching(Address address) const;
    [[nodiscard]] OldestMap::const_iterator firstSegmentReaching(Address address) const;

    PatchChunks patches_;
    std::vector<Mark> marks_; // by index, rising
    LonePatches lone_;
    VisibleMap visible_;
    std::vector<VisibleMap::node_type> hidden_;
    OldestMap oldest_;
    // Patches outside the oldest map (no length, or an end that wraps),
    // oldest first; classify walks them one by one.
    std::vector<std::size_t> oddPatches_;
};

template <typename Visit> void PatchList::forEachVisible(Address address, Size length, Visit visit) const {
    if (length == 0 || (visible_.empty() && lone_.empty())) {
        return;
    }
    Part parts[2];
    const int partCount = partsOf(address, length, parts);
    for (int part = 0; part < partCount; ++part) {
        const Part& range = parts[part];
        // The pieces of the maps and the lone patches never share a byte:
        // the two walks meet in one rising order.
        auto it = firstVisibleReaching(range.first);
        auto lone = firstLoneReaching(range.first);
        for (;;) {
            const bool piece = it != visible_.end() && it->first <= range.last;
            const bool alone = !lone_.atEnd(lone) && lone_.first(lone) <= range.last;
            if (!piece && !alone) {
                break;
            }
            Address start = 0;
            Address end = 0;
            std::size_t index = 0;
            if (piece && (!alone || it->first < lone_.first(lone))) {
                start = it->first;
                end = it->second.last;
                index = it->second.index;
                ++it;
            } else {
                index = lone_.index(lone);
                start = lone_.first(lone);
                end = loneLast(lone);
                lone = lone_.next(lone);
            }
            const Patch& patch = patches_[index];
            const Address first = start < range.first ? range.first : start;
            const Address last = end > range.last ? range.last : end;
            // A piece shows its patch from the byte at its own distance
            // from the patch's start, round the circle.
            if (!visit(first - address, patch, first - patch.address, last - first + 1)) {
                return;
            }
        }
    }
}

} // namespace tav
