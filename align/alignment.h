#pragma once
// Aligning two buffers whose bytes moved: the stretches they share and what
// lies between them, each stretch between two shared ones one difference of
// one kind. Offsets count from each buffer's first byte.
//
// The walk compares the two at the current pairing of offsets, eight bytes at
// a time, until they differ; there it looks for where they agree again: the
// nearest pair of offsets, counted by the longer of the two steps, at which a
// run of at least SHORTEST_ANCHOR bytes is the same in both. The differences
// lie between: changed (bytes on both sides), inserted (bytes only in the
// lower buffer) or deleted (bytes only in the upper one). The
// search for agreement looks a window ahead of both offsets and widens it
// up to LONGEST_WINDOW; where nothing agrees within that, the rest of both
// buffers is one changed difference, counted as coarse. A block that moved
// comes out as a delete where it was and an insert where it went.
//
// Between two agreements the stretch is diffed byte by byte
// (align/exact_difference.h), so edits nearer each other than an anchor come
// out one by one, each of its own kind and length. A stretch too big to diff
// exactly (more bytes to insert and delete than mostExactCost, or longer than
// LONGEST_EXACT_STRETCH) stays one changed difference that says so.
//
// The walk over agreeing bytes runs on several threads once it has gone 16
// of its spans, and the stretches are diffed on several threads after the
// walk: the differences never depend on the number of threads.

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
    // False for a stretch too big to diff byte by byte, and for the rest of
    // both buffers where nothing agrees again: it is one changed difference
    // over all of it, which a smaller one might describe.
    bool exact = true;

    // Two differences are the same when they cover the same bytes the same
    // way, however exactly they were found.
    friend bool operator==(const AlignedDifference& first, const AlignedDifference& second) {
        return first.kind == second.kind && first.upper == second.upper &&
               first.upperLength == second.upperLength && first.lower == second.lower &&
               first.lowerLength == second.lowerLength;
    }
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
inline constexpr Size LONGEST_WINDOW = Size{16} << 20;
// The most bytes inserted plus deleted that a stretch between agreements is
// diffed exactly with, and the longest stretch (both sides' bytes) tried.
inline constexpr Size MOST_EXACT_COST = 256;
inline constexpr Size LONGEST_EXACT_STRETCH = Size{1} << 20;

// Reads up to length bytes at offset into destination; returns how many.
using AlignmentRead = std::function<Size(Size offset, Size length, Byte* destination)>;

// How far the aligner goes and on how many threads; tests make the bounds
// small to reach them with little data.
struct AlignmentLimits {
    // How far ahead an agreement is looked for.
    Size longestWindow = LONGEST_WINDOW;
    Size mostExactCost = MOST_EXACT_COST;
    // 0: as many as the searches use (the processors this process may run on,
    // up to four).
    unsigned threads = 0;
    // The walk over agreeing bytes reads spans this long, on threads once it
    // has gone one span.
    Size walkSpan = Size{1} << 20;
};

// The read functions may be called from several threads at once. progress
// counts the bytes of both buffers passed (its total is both sizes); once
// it is cancelled the alignment stops and says so.
[[nodiscard]] Alignment alignBytes(const AlignmentRead& upper, Size upperSize, const AlignmentRead& lower,
                                   Size lowerSize, WorkProgress* progress = nullptr,
                                   const AlignmentLimits& limits = {});

// The two buffers as shown, patches included, from each one's base address.
[[nodiscard]] Alignment alignBuffers(const EditBuffer& upper, const EditBuffer& lower,
                                     WorkProgress* progress = nullptr);

[[nodiscard]] const char* differenceKindName(DifferenceKind kind);

} // namespace tav
