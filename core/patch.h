#pragma once
// One patch: bytes laid over a range of the buffer, or a pattern that
// repeats over it.

#include "core/patch_bytes.h"
#include "source/types.h"

#include <algorithm>
#include <cstddef>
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
    PatchBytes bytes;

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

} // namespace tav
