/*
 * Reduces a buffer's edits to a sorted list of merged ranges. Without a layout, the ranges come
 * from the patch list and are split, sorted and joined here; with one, the buffer reports its
 * changed stretches itself and only neighbours are joined.
 */
#include "patches/patched_ranges.h"

#include "core/edit_buffer.h"
#include "core/patch_list.h"

#include <algorithm>

namespace tav {

std::vector<AddressRange> patchedRanges(const PatchList& patches) {
    std::vector<AddressRange> pieces;
    pieces.reserve(patches.count());
    for (const Patch& patch : patches) {
        if (patch.length == 0) {
            continue;
        }
        const Size room = Address{0} - patch.address; // bytes before the top wraps (0: all of it)
        // A patch of 20 bytes starting 16 below the top has a room of 16, so it becomes 16 bytes
        // there and 4 bytes at 0.
        if (room != 0 && patch.length > room) {
            pieces.push_back({patch.address, room});
            pieces.push_back({0, patch.length - room});
        } else {
            pieces.push_back({patch.address, patch.length});
        }
    }
    // The merge below looks only at the last range, and its unsigned subtraction would wrap if a
    // piece started before that range.
    std::sort(pieces.begin(), pieces.end(), [](const AddressRange& left, const AddressRange& right) {
        return left.address < right.address;
    });
    std::vector<AddressRange> merged;
    for (const AddressRange& piece : pieces) {
        if (!merged.empty()) {
            AddressRange& last = merged.back();
            // last ends at (or past) the piece's start: the two become one,
            // the end taken without wrapping past the top.
            const Size reach = piece.address - last.address;
            if (reach <= last.length) {
                // The larger end wins: 10 to 15 followed by 3 bytes at 15 gives length 8, while 3
                // bytes at 12 inside a range of 20 at 10 leave it at 20.
                last.length = std::max(last.length, reach + piece.length);
                continue;
            }
        }
        merged.push_back(piece);
    }
    return merged;
}

std::vector<AddressRange> changedRanges(const EditBuffer& buffer) {
    if (!buffer.hasLayout()) {
        return patchedRanges(buffer.patches());
    }
    std::vector<AddressRange> merged;
    buffer.forEachChangedRange([&merged](Address address, Size length) {
        // Only a stretch that starts exactly where the last one ended is joined, as 4 bytes at 0
        // and 4 at 4 become 8 at 0.
        if (!merged.empty() && merged.back().address + merged.back().length == address) {
            merged.back().length += length;
        } else {
            merged.push_back({address, length});
        }
    });
    return merged;
}

} // namespace tav
