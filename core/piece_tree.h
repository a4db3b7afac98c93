#pragma once
// The layout of a buffer whose bytes were inserted or deleted: the shown
// bytes as an ordered run of pieces, each a stretch of a layer beneath
// (addresses of the source with its overwrite patches, or of the inserted
// bytes), kept in a balanced tree (a treap by position) whose nodes know the
// bytes below them. Finding the piece at a position, cutting the run at a
// position and joining runs cost O(log pieces), however long the pieces are:
// a 16 GiB file with one insert at byte 0 is three pieces.
//
// An edit replaces the bytes of one range by a new run and hands back the
// run it took out; laying that run back in undoes the edit, so Undo and Redo
// cost a cut and a join each. A run taken out stays in the tree's pool
// until freed, so the handles stay valid across any number of other edits.
//
// A piece may look at its bytes through a lens (piece_lens.h: an XOR or AND
// with a pattern); the tree only carries it along, the reader applies it.
// The lens belongs to the edit that laid the piece, which outlives every
// piece that carries it (edits are taken back newest first).

#include "core/piece_lens.h"
#include "source/types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tav {

class PieceTree {
public:
    // A run of pieces: the root of a subtree, or NO_RUN for none.
    using Run = std::uint32_t;
    static constexpr Run NO_RUN = 0;

    PieceTree();

    // The bytes the layout holds.
    [[nodiscard]] Size length() const { return lengthOf(root_); }
    [[nodiscard]] Size lengthOf(Run run) const;
    [[nodiscard]] std::size_t pieceCount() const { return nodes_.size() - 1 - free_.size(); }
    [[nodiscard]] bool empty() const { return root_ == NO_RUN; }

    // A run of one piece: length bytes of the layer from start on (length > 0),
    // seen through lens (null: as they are) from shift bytes into it.
    // May throw std::bad_alloc; the tree is unchanged then.
    [[nodiscard]] Run makePiece(Address start, Size length, const PieceLens* lens = nullptr, Size shift = 0);
    // Appends run at the end of the layout.
    void append(Run run);
    // One run of left's pieces followed by right's (either may be NO_RUN).
    [[nodiscard]] Run join(Run left, Run right) { return merge(left, right); }
    // Takes the length bytes at position out and lays run in their place;
    // returns what was taken out (NO_RUN for nothing). position and length
    // must lie within the layout. May throw std::bad_alloc when a piece must
    // be cut (two new nodes at most, reserved before anything changes).
    [[nodiscard]] Run replace(Size position, Size length, Run run);
    // replace where position and position + length fall between pieces (as
    // they do around the run an edit laid, however the tree changed since):
    // it cuts no piece and so never allocates.
    [[nodiscard]] Run exchange(Size position, Size length, Run run) noexcept;
    // The layer address of the byte at position and how many bytes of its
    // piece follow from there (itself included); position < length(). lens,
    // when given, receives the piece's lens.
    [[nodiscard]] Address pieceAt(Size position, Size& left, const PieceLens** lens = nullptr) const;
    // Gives the nodes of run back to the pool.
    void free(Run run);
    // Drops every piece and every run taken out.
    void clear();
    // Takes the whole layout out as one run, leaving the tree empty; and
    // lays a run as the whole layout of an empty tree.
    [[nodiscard]] Run takeAll() noexcept {
        const Run all = root_;
        root_ = NO_RUN;
        return all;
    }
    void setAll(Run run) noexcept { root_ = run; }

    // Calls visit(position, start, count) for each stretch of the length
    // bytes at position: count bytes of the layer from start land at
    // position. In rising order; visit returns false to stop.
    template <typename Visit> void forEach(Size position, Size length, Visit visit) const {
        forEachSeen(position, length, [&](Size at, Address start, Size count, const PieceLens*, Size) {
            return visit(at, start, count);
        });
    }
    // The same with each stretch's lens (null for none) and the shift at
    // which the stretch meets it: visit(position, start, count, lens, shift).
    template <typename Visit> void forEachSeen(Size position, Size length, Visit visit) const {
        if (length > 0) {
            static_cast<void>(walk(root_, 0, position, position + length, visit));
        }
    }
    // The same for every piece of run, from position 0 of the run.
    template <typename Visit> void forEachOf(Run run, Visit visit) const {
        const auto seen = [&](Size at, Address start, Size count, const PieceLens*, Size) {
            return visit(at, start, count);
        };
        static_cast<void>(walk(run, 0, 0, lengthOf(run), seen));
    }

private:
    struct Node {
        Address start = 0;
        Size length = 0;
        Size total = 0; // of the subtree
        const PieceLens* lens = nullptr;
        Size shift = 0;
        Run left = NO_RUN;
        Run right = NO_RUN;
        std::uint32_t priority = 0;
    };

    // Makes sure count nodes can be made without allocating.
    void reserveNodes(std::size_t count);
    Run allocate(Address start, Size length, const PieceLens* lens, Size shift);
    void update(Run node);
    // Splits run into the first position bytes and the rest.
    void split(Run run, Size position, Run& left, Run& right);
    [[nodiscard]] Run merge(Run left, Run right);
    [[nodiscard]] std::uint32_t nextPriority();

    template <typename Visit> bool walk(Run run, Size offset, Size from, Size to, Visit& visit) const {
        // offset: the position of run's first byte. The pieces that end at or
        // before from and those that start at or after to are passed over.
        while (run != NO_RUN) {
            const Node& node = nodes_[run];
            if (offset >= to || offset + node.total <= from) {
                return true;
            }
            const Size leftTotal = lengthOf(node.left);
            if (!walk(node.left, offset, from, to, visit)) {
                return false;
            }
            const Size first = offset + leftTotal;
            const Size last = first + node.length;
            if (first < to && last > from) {
                const Size begin = first > from ? first : from;
                const Size end = last < to ? last : to;
                if (!visit(begin, node.start + (begin - first), end - begin, node.lens,
                           node.shift + (begin - first))) {
                    return false;
                }
            }
            offset = last;
            run = node.right;
        }
        return true;
    }

    std::vector<Node> nodes_; // node 0 is the empty run
    std::vector<Run> free_;
    Run root_ = NO_RUN;
    std::uint32_t seed_ = 0x9E3779B9U;
};

} // namespace tav
