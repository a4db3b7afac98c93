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

#include "source/types.h"

#include <algorithm>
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
    // All length bytes of the patch or, when there are fewer, a pattern that
    // repeats from the patch's first byte to its last (a fill keeps just the
    // pattern, however long the filled range).
    std::vector<Byte> bytes;

    [[nodiscard]] bool repeats() const { return bytes.size() < length; }
    // Copies count bytes of the patch, from its byte skip on, to destination.
    void copyBytes(Size skip, Size count, Byte* destination) const;
    // Hands the patch's bytes to write(offset, bytes, count) in order: all at
    // once when it holds them, else in pieces of about pieceLength bytes
    // laid out one after another in a buffer of that size, so a fill of any
    // length is written out in little memory. Stops at the first write that
    // returns false and returns false. May throw std::bad_alloc.
    template <typename Write> bool writeOut(Size pieceLength, Write write) const;
};

template <typename Write> bool Patch::writeOut(Size pieceLength, Write write) const {
    if (!repeats()) {
        return write(Size{0}, bytes.data(), length);
    }
    // A whole number of periods, so every piece starts at the pattern's start.
    const Size period = bytes.size();
    const Size piece = std::min(length, std::max(pieceLength / period, Size{1}) * period);
    std::vector<Byte> buffer(static_cast<std::size_t>(piece));
    copyBytes(0, piece, buffer.data());
    for (Size offset = 0; offset < length;) {
        const Size count = std::min(piece, length - offset);
        if (!write(offset, buffer.data(), count)) {
            return false;
        }
        offset += count;
    }
    return true;
}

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
    // least one byte (std::invalid_argument otherwise). On a lack of memory
    // throws and leaves the list as it was.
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
    // Removes the newest patch and hands it back (the list must not be empty).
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
    // bytes from skip on.
    struct Piece {
        Address last = 0;
        std::size_t index = 0;
        Size skip = 0;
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
    struct Mark {
        std::size_t hiddenFrom = 0;
        std::size_t hiddenByFirstPart = 0;
        OldestMap::const_iterator firstSegment{};
    };

    // Refuses a patch with a length but no bytes; drops bytes past its length.
    static void checkAndTrim(Patch& patch);
    // Lays patches_[index], the newest, into the maps and appends its mark;
    // on a throw the maps and marks are as they were.
    void lay(std::size_t index);
    // The same into mark, for a patch laid in the order they were made.
    void lay(std::size_t index, Mark& mark);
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

    std::vector<Patch> patches_;
    std::vector<Mark> marks_;
    VisibleMap visible_;
    std::vector<VisibleMap::node_type> hidden_;
    OldestMap oldest_;
    // Patches outside the oldest map (no length, or an end that wraps),
    // oldest first; classify walks them one by one.
    std::vector<std::size_t> oddPatches_;
};

template <typename Visit> void PatchList::forEachVisible(Address address, Size length, Visit visit) const {
    if (length == 0 || visible_.empty()) {
        return;
    }
    Part parts[2];
    const int partCount = partsOf(address, length, parts);
    for (int part = 0; part < partCount; ++part) {
        const Part& range = parts[part];
        for (auto it = firstVisibleReaching(range.first); it != visible_.end() && it->first <= range.last;
             ++it) {
            const Address first = it->first < range.first ? range.first : it->first;
            const Address last = it->second.last > range.last ? range.last : it->second.last;
            if (!visit(first - address, patches_[it->second.index], it->second.skip + (first - it->first),
                       last - first + 1)) {
                return;
            }
        }
    }
}

} // namespace tav
