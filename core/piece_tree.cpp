/*
 * Keeps the pieces as a treap in one vector whose nodes name each other by index, so runs stay
 * valid when the vector moves. An edit is two splits by byte position and two merges by priority;
 * both recompute the totals on the way back up, and pieceAt and later splits steer by those
 * totals. The layout and the runs taken out of it share the pool: free puts nodes on free_, and
 * allocate takes from there first.
 */
#include "core/piece_tree.h"

#include <algorithm>
#include <utility>

namespace tav {

PieceTree::PieceTree() : nodes_(1) {}

Size PieceTree::lengthOf(Run run) const {
    return run == NO_RUN ? 0 : nodes_[run].total;
}

// The seed must not be 0: these shifts would keep it 0 and give every node the same priority. From
// any other value they never reach 0.
std::uint32_t PieceTree::nextPriority() {
    // xorshift32: the treap's balance needs priorities that look random, not
    // good randomness.
    seed_ ^= seed_ << 13U;
    seed_ ^= seed_ >> 17U;
    seed_ ^= seed_ << 5U;
    return seed_;
}

void PieceTree::reserveNodes(std::size_t count) {
    if (free_.size() >= count) {
        return;
    }
    const std::size_t needed = nodes_.size() + (count - free_.size());
    if (needed > nodes_.capacity()) {
        // Doubling spares a series of edits from moving the whole pool each time, as reserving
        // just the needed count could.
        const std::size_t grown = std::max(needed, nodes_.capacity() * 2);
        nodes_.reserve(grown);
        // Freeing never allocates: the free list can hold every node.
        free_.reserve(grown);
    }
}

PieceTree::Run PieceTree::allocate(Address start, Size length, const PieceLens* lens, Size shift) {
    reserveNodes(1);
    Run run = 0;
    if (!free_.empty()) {
        run = free_.back();
        free_.pop_back();
    } else {
        run = static_cast<Run>(nodes_.size());
        nodes_.emplace_back();
    }
    Node& node = nodes_[run];
    node = Node{start, length, length, lens, shift, NO_RUN, NO_RUN, nextPriority()};
    return run;
}

PieceTree::Run PieceTree::makePiece(Address start, Size length, const PieceLens* lens, Size shift) {
    return allocate(start, length, lens, shift);
}

void PieceTree::update(Run run) {
    Node& node = nodes_[run];
    node.total = node.length + lengthOf(node.left) + lengthOf(node.right);
}

// Goes down one path and hangs what comes back on the node it left. A cut at a piece's edge ends
// in one of the first two branches and makes no node, which exchange relies on.
void PieceTree::split(Run run, Size position, Run& left, Run& right) {
    if (run == NO_RUN) {
        left = right = NO_RUN;
        return;
    }
    const Size leftTotal = lengthOf(nodes_[run].left);
    if (position <= leftTotal) {
        Run inner = NO_RUN;
        split(nodes_[run].left, position, left, inner);
        nodes_[run].left = inner;
        update(run);
        right = run;
        return;
    }
    if (position >= leftTotal + nodes_[run].length) {
        Run inner = NO_RUN;
        split(nodes_[run].right, position - leftTotal - nodes_[run].length, inner, right);
        nodes_[run].right = inner;
        update(run);
        left = run;
        return;
    }
    // The cut falls inside this piece: its tail becomes a node of its own,
    // the first of the right side.
    const Size keep = position - leftTotal;
    // With 4 bytes to the left and a piece of 10 from address 100, position 7 keeps 3; the tail is
    // 7 bytes from 103, its shift raised by 3 so that its lens meets the same pattern bytes as
    // before.
    const Run tail = allocate(nodes_[run].start + keep, nodes_[run].length - keep, nodes_[run].lens,
                              nodes_[run].shift + keep);
    // Taken only after allocate, which may move nodes_ and leave an earlier reference dangling.
    Node& node = nodes_[run];
    nodes_[tail].right = node.right;
    update(tail);
    node.length = keep;
    node.right = NO_RUN;
    update(run);
    left = run;
    right = tail;
}

// All of left's bytes stay before right's: the root of higher priority keeps its outer side, and
// the other run is merged into its inner side.
PieceTree::Run PieceTree::merge(Run left, Run right) {
    if (left == NO_RUN) {
        return right;
    }
    if (right == NO_RUN) {
        return left;
    }
    if (nodes_[left].priority >= nodes_[right].priority) {
        nodes_[left].right = merge(nodes_[left].right, right);
        update(left);
        return left;
    }
    nodes_[right].left = merge(left, nodes_[right].left);
    update(right);
    return right;
}

void PieceTree::append(Run run) {
    root_ = merge(root_, run);
}

PieceTree::Run PieceTree::replace(Size position, Size length, Run run) {
    // Two cuts make at most two new nodes: reserved first, so nothing below throws.
    reserveNodes(2);
    return exchange(position, length, run);
}

PieceTree::Run PieceTree::exchange(Size position, Size length, Run run) noexcept {
    Run before = NO_RUN;
    Run rest = NO_RUN;
    // Until the last merge root_ names a tree already cut apart. In a layout of 10 bytes, position
    // 4 and length 2 give before 0 to 3, taken 4 and 5, after 6 to 9. A length of 0 inserts;
    // NO_RUN as run deletes.
    split(root_, position, before, rest);
    Run taken = NO_RUN;
    Run after = NO_RUN;
    split(rest, length, taken, after);
    root_ = merge(merge(before, run), after);
    return taken;
}

Address PieceTree::pieceAt(Size position, Size& left, const PieceLens** lens) const {
    Run run = root_;
    while (run != NO_RUN) {
        const Node& node = nodes_[run];
        const Size leftTotal = lengthOf(node.left);
        if (position < leftTotal) {
            run = node.left;
        } else if (position - leftTotal < node.length) {
            // With 10 bytes to the left and a node of 6 bytes from address 500, position 12 skips
            // 2: address 502, with 4 bytes left.
            const Size skip = position - leftTotal;
            left = node.length - skip;
            if (lens != nullptr) {
                *lens = node.lens;
            }
            return node.start + skip;
        } else {
            position -= leftTotal + node.length;
            run = node.right;
        }
    }
    // Past the end, left is what tells: 0 can be a real address. The lens is not written.
    left = 0;
    return 0;
}

// The run must be out of the layout and be freed once only, since allocate hands its nodes out
// again.
void PieceTree::free(Run run) {
    if (run == NO_RUN) {
        return;
    }
    // Walked without recursion or allocation: the left spine goes first,
    // each node's right subtree is hung on its place.
    while (run != NO_RUN) {
        Node& node = nodes_[run];
        // The left child takes run's place with run as its right child, and its old right subtree
        // becomes run's left. Totals go stale on the way, which does no harm as each node is
        // blanked in turn.
        if (node.left != NO_RUN) {
            const Run left = node.left;
            node.left = nodes_[left].right;
            nodes_[left].right = run;
            run = left;
            continue;
        }
        const Run next = node.right;
        node = Node{};
        free_.push_back(run);
        run = next;
    }
}

void PieceTree::clear() {
    nodes_.assign(1, Node{});
    free_.clear();
    root_ = NO_RUN;
}

} // namespace tav
