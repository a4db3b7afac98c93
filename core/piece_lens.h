#pragma once
// What a piece of the layout does to the bytes beneath it when they are
// read: an XOR or an AND with a pattern, or several of them stacked. An XOR
// or AND of a selection lays the selection's pieces anew with a lens
// instead of keeping a combined copy of its bytes, so that it costs the
// pattern and a few pieces however long the selection is, and undoing it
// takes the old pieces back.
//
// A lens is shared by the pieces it covers: byte i of a piece whose shift
// is s meets each level's pattern at (phase + s + i) mod the pattern's
// length. Cutting a piece gives its tail the shift plus the cut, so a lens
// never has to change once made.

#include "source/types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

enum class LensOperation : std::uint8_t { Xor, And };

struct LensLevel {
    LensOperation operation = LensOperation::Xor;
    // Never empty; shared with the edit that made the level and any lens
    // stacked on it later.
    std::shared_ptr<const std::vector<Byte>> pattern;
    Size phase = 0; // below the pattern's length
};

struct PieceLens {
    // The first level is applied first (it was laid first).
    std::vector<LensLevel> levels;

    // Combines count bytes, the first of which lies shift bytes into a
    // piece of this lens, with every level in turn.
    void apply(Size shift, Byte* bytes, Size count) const;
    // The levels of this lens as they meet a piece at shift, phases turned
    // so that they meet it at shift 0: what a lens stacked on it starts from.
    [[nodiscard]] std::vector<LensLevel> levelsAt(Size shift) const;
};

// Combines count bytes with pattern, met from its byte phase on.
void applyPattern(LensOperation operation, const std::vector<Byte>& pattern, Size phase, Byte* bytes,
                  Size count);

} // namespace tav
