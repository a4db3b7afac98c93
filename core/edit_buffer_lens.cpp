// XOR and AND of an EditBuffer's bytes as lenses over its pieces: an edit
// of the layout that keeps only the pattern, however long the range.

#include "core/edit_buffer.h"
#include "source/descriptor_io.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace tav {

bool EditBuffer::transformBytes(Address address, Size length, LensOperation operation, const Byte* pattern,
                                Size patternLength, bool joinsPrevious) {
    if (std::string why = whyLayoutIsFixed(); !why.empty()) {
        lastError_ = std::move(why);
        return false;
    }
    if (length > 0 && (pattern == nullptr || patternLength == 0)) {
        lastError_ = "The pattern holds no bytes";
        return false;
    }
    if (address < baseAddress || address - baseAddress > size) {
        lastError_ = "Only bytes from within the data on can be combined with a pattern";
        return false;
    }
    if (length == 0) {
        return true;
    }
    const Size from = address - baseAddress;
    const Size inside = std::min(length, size - from);
    if (length - inside > LARGEST_OFFSET - size) {
        lastError_ = "The data would grow past the largest file size";
        return false;
    }
    // The pattern as the range meets it; more of it than the range holds is never met.
    std::shared_ptr<const std::vector<Byte>> kept;
    try {
        kept = std::make_shared<const std::vector<Byte>>(pattern, pattern + std::min(patternLength, length));
    } catch (const std::bad_alloc&) {
        lastError_ = "There is not enough memory for the pattern";
        return false;
    }
    if (inside > 0 && !layLens(address, inside, operation, kept, joinsPrevious)) {
        lastError_ = "There is not enough memory to combine the bytes with the pattern";
        return false;
    }
    if (inside == length) {
        return true;
    }
    // Past the end the data reads as zeros: XOR makes them the pattern, met
    // from where the range reaches them, and AND leaves zeros.
    Patch grown;
    grown.address = address + inside;
    grown.length = length - inside;
    grown.joinsPrevious = inside > 0 || joinsPrevious;
    try {
        if (operation == LensOperation::Xor) {
            const Size period = kept->size();
            grown.bytes.resize(static_cast<std::size_t>(std::min(period, grown.length)));
            for (Size index = 0; index < grown.bytes.size(); ++index) {
                grown.bytes[index] = (*kept)[(inside + index) % period];
            }
        } else {
            grown.bytes.assign(1, Byte{0});
        }
    } catch (const std::bad_alloc&) {
        grown.bytes.clear();
    }
    if (!grown.bytes.empty() && appendPatch(std::move(grown))) {
        return true;
    }
    // Half an XOR is no XOR: the lens goes again, with no redo left of it.
    if (inside > 0) {
        undo();
        if (!redoSteps_.empty()) {
            freeRedoRuns(redoSteps_.back());
            redoSteps_.pop_back();
        }
    }
    lastError_ = "There is not enough memory to combine the bytes with the pattern";
    return false;
}

bool EditBuffer::layLens(Address address, Size length, LensOperation operation,
                         const std::shared_ptr<const std::vector<Byte>>& pattern, bool joinsPrevious) {
    const bool started = !moved_;
    if (started && !startMove()) {
        return false;
    }
    MovedEdit edit;
    edit.kind = operation == LensOperation::Xor ? EditKind::Xor : EditKind::And;
    edit.address = address;
    edit.length = length;
    // As the first move may, the first lens may join the patches' step before it.
    edit.joinsPrevious = joinsPrevious && (!edits_.empty() || !patches_.empty());
    edit.changesLayout = true;
    edit.position = address - baseAddress;
    edit.laidLength = length;
    edit.removedLength = length;
    edit.sizeBefore = size;
    edit.addedTopBefore = addedTop_;
    PieceTree::Run run = PieceTree::NO_RUN;
    try {
        auto laid = std::make_shared<LaidLenses>();
        laid->pattern = pattern;
        const Size period = pattern->size();
        // A piece of plain bytes meets the pattern from its place in the
        // range on; a piece with a lens already gets one of its own that
        // stacks this pattern on the old levels.
        const PieceLens& plain = laid->lenses.emplace_back(PieceLens{{LensLevel{operation, pattern, 0}}});
        struct Stretch {
            Size offset;
            Address start;
            Size count;
            const PieceLens* lens;
            Size shift;
        };
        // Gathered first: making pieces may move the tree's nodes.
        std::vector<Stretch> stretches;
        pieces_.forEachSeen(edit.position, length,
                            [&](Size position, Address start, Size count, const PieceLens* lens, Size shift) {
                                stretches.push_back({position - edit.position, start, count, lens, shift});
                                return true;
                            });
        for (const Stretch& stretch : stretches) {
            PieceTree::Run piece = PieceTree::NO_RUN;
            if (stretch.lens == nullptr) {
                piece = pieces_.makePiece(stretch.start, stretch.count, &plain, stretch.offset);
            } else {
                PieceLens& stacked = laid->lenses.emplace_back();
                stacked.levels = stretch.lens->levelsAt(stretch.shift);
                stacked.levels.push_back(LensLevel{operation, pattern, stretch.offset % period});
                piece = pieces_.makePiece(stretch.start, stretch.count, &stacked, 0);
            }
            run = pieces_.join(run, piece);
        }
        edit.lenses = std::move(laid);
        reserveEdit();
        const std::unique_lock lock(changeLock_);
        edit.other = pieces_.replace(edit.position, length, run);
    } catch (const std::bad_alloc&) {
        pieces_.free(run);
        if (started) {
            const std::unique_lock lock(changeLock_);
            endMove();
        }
        return false;
    }
    finishMovedEdit(edit, {});
    return true;
}

} // namespace tav
