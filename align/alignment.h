#pragma once
// Aligning two buffers whose bytes moved: the stretches they share and what
// lies between them, each stretch between two shared ones one difference of
// one kind. Offsets count from each buffer's first byte.
//
// The walk compares the two at the current pairing of offsets, eight bytes at
// a time, until they differ; there it looks for where they agree again: the
// nearest pair of offsets, counted by the longer of the two steps, at which a
// run of at least SHORTEST_ANCHOR bytes is the same in both. What lies
// between is one difference: changed (bytes on both sides), inserted (bytes
// only in the lower buffer) or deleted (bytes only in the upper one). The
// search for agreement looks a window ahead of both offsets and widens it
// up to LONGEST_WINDOW; where nothing agrees within that, the rest of both
// buffers is one changed difference, counted as coarse. A block that moved
// comes out as a delete where it was and an insert where it went.
//
// Differences are found exactly as planted when the edits lie at least
// SHORTEST_ANCHOR + ANCHOR_STEP - 1 equal bytes apart; nearer edits merge
// into one difference that covers both.

#include "source/types.h"
#include "source/work_progress.h"

#include <functional>
#include <vector>

namespace tav {

class EditBuffer;

enum class DifferenceKind { Changed, Inserted, Deleted };

struct AlignedDifference {
    DifferenceKind kind = DifferenceKind::Changed;
    Size upper = 0;
    Size upperLength = 0;
    Size lower = 0;
    Size lowerLength = 0;

    friend bool operator==(const AlignedDifference&, const AlignedDifference&) = default;
};

struct Alignment {
    std::vector<AlignedDifference> differences;
    // How many differences are windows too far apart to pair exactly: the
    // rest of both buffers from the last agreement on.
    Size coarse = 0;
    // The work was cancelled; differences holds what was found up to there.
    bool cancelled = false;
};

inline constexpr Size SHORTEST_ANCHOR = 32;
inline constexpr Size ANCHOR_STEP = 16;
inline constexpr Size FIRST_WINDOW = Size{64} << 10;
inline constexpr Size LONGEST_WINDOW = Size{64} << 20;

// Reads up to length bytes at offset into destination; returns how many.
using AlignmentRead = std::function<Size(Size offset, Size length, Byte* destination)>;

// longestWindow bounds how far ahead an agreement is looked for (tests make
// it small to reach it with little data).
[[nodiscard]] Alignment alignBytes(const AlignmentRead& upper, Size upperSize, const AlignmentRead& lower,
                                   Size lowerSize, WorkProgress* progress = nullptr,
                                   Size longestWindow = LONGEST_WINDOW);

// The two buffers as shown, patches included, from each one's base address.
[[nodiscard]] Alignment alignBuffers(const EditBuffer& upper, const EditBuffer& lower,
                                     WorkProgress* progress = nullptr);

[[nodiscard]] const char* differenceKindName(DifferenceKind kind);

} // namespace tav
