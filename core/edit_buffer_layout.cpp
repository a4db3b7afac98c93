// The moved layout of an EditBuffer: inserts, deletes, and the writes,
// reads, undos and redos made once bytes moved.
//
// Until the first insert or delete a buffer is its source with the patches
// laid over it, addresses equal to the source's offsets. The first move lays
// a PieceTree over the data as it is then: one piece of the patched source.
// From then on the patches stay an overlay beneath the layout, in the
// layers' own addresses: the source's (with the patches made before the
// move) and the inserted bytes' (addedBase() on), which every insert extends
// and never reuses while its edit stands. A write of shown bytes becomes a
// patch of each layer stretch it covers, so an overwrite still costs what it
// always did, and the patch list keeps the order that undo and a process's
// commit rely on.
//
// An XOR or AND lays the pieces of its range anew, each looking at the same
// layer bytes through a lens, so that the patches beneath are combined too.
// A later write over such a piece cuts the written bytes out of it (a
// layout edit laying the same layer bytes without the lens) and patches the
// layer there: the write shows above the lens, and undoing the write lays
// the lensed piece back before the XOR can be undone.

#include "core/edit_buffer.h"
#include "source/descriptor_io.h"
#include "source/file_source.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace tav {
namespace {

// Room for one more element, growing by doubling: reserving exactly one more
// each time would copy the whole vector at every edit.
template <typename T> void reserveOneMore(std::vector<T>& items) {
    if (items.size() == items.capacity()) {
        items.reserve(std::max<std::size_t>(16, items.capacity() * 2));
    }
}

// count bytes of patch from its byte from on, as a patch of their own: its
// bytes, or a pattern turned to start there.
std::vector<Byte> sliceOf(const Patch& patch, Size from, Size count) {
    const Size kept = patch.repeats() ? std::min(count, static_cast<Size>(patch.bytes.size())) : count;
    std::vector<Byte> bytes(static_cast<std::size_t>(kept));
    patch.copyBytes(from, kept, bytes.data());
    return bytes;
}

} // namespace

std::optional<EditBuffer::NewestEdit> EditBuffer::newestEdit() const {
    if (moved_) {
        const MovedEdit& edit = edits_.back();
        return NewestEdit{edit.kind, edit.address, edit.length};
    }
    if (patches_.empty()) {
        return std::nullopt;
    }
    return NewestEdit{EditKind::Write, patches_.newest().address, patches_.newest().length};
}

std::string EditBuffer::whyLayoutIsFixed() const {
    if (source_ == nullptr) {
        return "Nothing is open";
    }
    if (isProcess()) {
        return "A process's memory cannot grow or shrink: its bytes can only be overwritten";
    }
    if (placedBySegments()) {
        return "An ELF file placed by its segments cannot grow or shrink: its bytes can only be overwritten";
    }
    if (const auto* file = dynamic_cast<const FileSource*>(source_.get());
        file != nullptr && file->isBlockDevice()) {
        return "A disk cannot grow or shrink: its bytes can only be overwritten";
    }
    return {};
}

bool EditBuffer::startMove() {
    try {
        reserveOneMore(edits_);
        if (size > 0) {
            pieces_.append(pieces_.makePiece(baseAddress, size));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    moved_ = true;
    patchesBeforeMove_ = patches_.count();
    return true;
}

void EditBuffer::endMove() {
    // The pool stays: runs of undone edits that Redo may lay again live in it.
    pieces_.free(pieces_.exchange(0, pieces_.length(), PieceTree::NO_RUN));
    moved_ = false;
    patchesBeforeMove_ = 0;
    shiftingEdits_ = 0;
}

void EditBuffer::reserveEdit() {
    reserveOneMore(edits_);
}

void EditBuffer::standing(const MovedEdit& edit, bool added) {
    if (edit.kind == EditKind::Insert || edit.kind == EditKind::Delete) {
        shiftingEdits_ = added ? shiftingEdits_ + 1 : shiftingEdits_ - 1;
    }
}

void EditBuffer::swapMovedState(MovedState& other) noexcept {
    std::swap(moved_, other.moved);
    const PieceTree::Run mine = pieces_.takeAll();
    pieces_.setAll(other.layout);
    other.layout = mine;
    edits_.swap(other.edits);
    std::swap(addedTop_, other.addedTop);
    std::swap(patchesBeforeMove_, other.patchesBefore);
    std::swap(shiftingEdits_, other.shifting);
}

void EditBuffer::freeRedoRuns(RedoStep& step) {
    for (MovedEdit& edit : step.edits) {
        pieces_.free(edit.other);
        edit.other = PieceTree::NO_RUN;
    }
    if (step.wholeMoved != nullptr) {
        pieces_.free(step.wholeMoved->layout);
        for (MovedEdit& edit : step.wholeMoved->edits) {
            pieces_.free(edit.other);
        }
        step.wholeMoved = nullptr;
    }
}

void EditBuffer::clearRedoSteps() {
    for (RedoStep& step : redoSteps_) {
        freeRedoRuns(step);
    }
    redoSteps_.clear();
}

Size EditBuffer::readLayer(Address address, Size length, Byte* destination) const {
    // Past the source's end (and in the inserted bytes' layer, which the
    // source never reaches) the patches supply the bytes; where none does
    // the data reads as 0, as a save writes it.
    const Size fromSource = readSource(address, length, destination);
    std::fill(destination + fromSource, destination + length, Byte{0});
    patches_.forEachVisible(address, length, [&](Size position, const Patch& patch, Size skip, Size count) {
        patch.copyBytes(skip, count, destination + position);
        return true;
    });
    return fromSource;
}

bool EditBuffer::readLensed(Size offset, Size length, Byte* destination) const {
    // As readMoved, except that a source that gives fewer bytes than it had
    // when opened (cut short, a failing disk) fails the read: a save must
    // not write zeros for bytes it could not read.
    const Size sourceLength = source_ != nullptr ? source_->length() : 0;
    bool whole = true;
    pieces_.forEachSeen(offset, length,
                        [&](Size position, Address start, Size count, const PieceLens* lens, Size shift) {
                            Byte* const target = destination + (position - offset);
                            const Size got = readLayer(start, count, target);
                            const Address inSource = start - placement_;
                            if (start >= placement_ && inSource < sourceLength &&
                                got < std::min(count, sourceLength - inSource)) {
                                whole = false;
                                return false;
                            }
                            if (lens != nullptr) {
                                lens->apply(shift, target, count);
                            }
                            return true;
                        });
    return whole;
}

EditBuffer::SpanRead EditBuffer::readMoved(Address address, Size length, Byte* destination) const {
    if (address < baseAddress || address - baseAddress >= size) {
        return {};
    }
    const Size from = address - baseAddress;
    const Size count = std::min(length, size - from);
    pieces_.forEachSeen(from, count,
                        [&](Size position, Address start, Size stretch, const PieceLens* lens, Size shift) {
                            Byte* const target = destination + (position - from);
                            static_cast<void>(readLayer(start, stretch, target));
                            if (lens != nullptr) {
                                lens->apply(shift, target, stretch);
                            }
                            return true;
                        });
    return {count, count};
}

void EditBuffer::moveMarks(const LayoutMove& move) {
    for (LayoutFollower* follower : followers_) {
        follower->bytesMoved(*this, move);
    }
}

void EditBuffer::tellEdit(const MovedEdit& edit, std::size_t firstPatch, std::size_t later) const {
    if (observer_ == nullptr) {
        return;
    }
    if (edit.kind == EditKind::Delete) {
        observer_->editAdded(*this, BufferEdit{EditKind::Delete, edit.address, edit.length,
                                               edit.joinsPrevious, nullptr, later});
        return;
    }
    if (edit.lenses != nullptr) {
        observer_->editAdded(*this, BufferEdit{edit.kind, edit.address, edit.length, edit.joinsPrevious,
                                               nullptr, later, edit.lenses->pattern.get()});
        return;
    }
    Address address = edit.address;
    for (std::size_t index = firstPatch; index < firstPatch + edit.patchCount; ++index) {
        const Patch& patch = patches_[index];
        const std::size_t after = firstPatch + edit.patchCount - 1 - index + later;
        observer_->editAdded(*this,
                             BufferEdit{edit.kind, address, patch.length,
                                        index == firstPatch ? edit.joinsPrevious : true, &patch, after});
        address += patch.length;
    }
}

bool EditBuffer::rewriteNewestMovedByte(Address address, Byte byte) {
    if (edits_.empty()) {
        return false;
    }
    const MovedEdit& newest = edits_.back();
    // One patch holds the edit's byte: a write inside the data, or an
    // insert (a write that grew the data may hold zeros before its byte).
    if (newest.kind == EditKind::Delete || newest.address != address || newest.length != 1 ||
        newest.patchCount != 1 || patches_.empty() || patches_.newest().repeats()) {
        return false;
    }
    overwriteNewestByte(address, byte);
    if (observer_ != nullptr) {
        observer_->newestEditRewritten(
            *this, BufferEdit{newest.kind, address, 1, newest.joinsPrevious, &patches_.newest(), 0});
    }
    return true;
}

namespace {

LayoutMove moveOf(EditKind kind, Address address, Size length) {
    if (kind == EditKind::Insert) {
        return {address, 0, length};
    }
    if (kind == EditKind::Delete) {
        return {address, length, 0};
    }
    return {};
}

} // namespace

void EditBuffer::recordMovedEdit(const MovedEdit& edit) {
    // Room was reserved before the edit changed anything.
    edits_.push_back(edit);
    standing(edits_.back(), true);
    if (edit.changesLayout && edit.laidLength != edit.removedLength) {
        noteWholeChange();
    } else {
        noteChange(edit.address, edit.length);
    }
}

void EditBuffer::finishMovedEdit(const MovedEdit& edit, const LayoutMove& move) {
    recordMovedEdit(edit);
    clearRedoSteps();
    tellEdit(edit, patches_.count() - edit.patchCount, 0);
    if (move.removed != 0 || move.inserted != 0) {
        moveMarks(move);
    }
}

bool EditBuffer::insertBytes(Address address, Size length, const Byte* bytes, bool joinsPrevious) {
    if (length > 0 && bytes == nullptr) {
        return false;
    }
    std::vector<Byte> copy;
    try {
        copy.assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        lastError_ = "There is not enough memory for " + std::to_string(length) + " inserted bytes";
        return false;
    } catch (const std::length_error&) {
        lastError_ = "There is not enough memory for " + std::to_string(length) + " inserted bytes";
        return false;
    }
    return insertBytes(address, std::move(copy), joinsPrevious);
}

bool EditBuffer::insertBytes(Address address, std::vector<Byte>&& bytes, bool joinsPrevious) {
    if (std::string why = whyLayoutIsFixed(); !why.empty()) {
        lastError_ = std::move(why);
        return false;
    }
    if (address < baseAddress || address - baseAddress > size) {
        lastError_ = "Bytes can be inserted only within the data or right after its end";
        return false;
    }
    const Size length = bytes.size();
    if (length == 0) {
        return true;
    }
    if (length > LARGEST_OFFSET || size > LARGEST_OFFSET - length) {
        lastError_ = "The data would grow past the largest file size";
        return false;
    }
    const bool started = !moved_;
    if (started && !startMove()) {
        lastError_ = "There is not enough memory to insert bytes";
        return false;
    }
    MovedEdit edit;
    edit.kind = EditKind::Insert;
    edit.address = address;
    edit.length = length;
    // The first move may join the patches' step before it (Take Upper
    // overwrites, then inserts the rest, as one step).
    edit.joinsPrevious = joinsPrevious && (!edits_.empty() || !patches_.empty());
    edit.patchCount = 1;
    edit.changesLayout = true;
    edit.position = address - baseAddress;
    edit.laidLength = length;
    edit.addedLength = length;
    edit.sizeBefore = size;
    edit.addedTopBefore = addedTop_;
    Patch patch;
    patch.address = addedBase() + addedTop_;
    patch.length = length;
    patch.sizeBefore = size;
    patch.bytes = std::move(bytes);
    PieceTree::Run run = PieceTree::NO_RUN;
    bool appended = false;
    try {
        reserveOneMore(edits_);
        run = pieces_.makePiece(patch.address, length);
        const std::unique_lock lock(changeLock_);
        patches_.append(std::move(patch));
        appended = true;
        edit.other = pieces_.replace(edit.position, 0, run);
        size += length;
        addedTop_ += length;
    } catch (const std::bad_alloc&) {
        const std::unique_lock lock(changeLock_);
        if (appended) {
            patches_.removeNewest();
        }
        pieces_.free(run);
        if (started) {
            endMove();
        }
        lastError_ = "There is not enough memory to insert bytes";
        return false;
    }
    finishMovedEdit(edit, moveOf(EditKind::Insert, address, length));
    return true;
}

bool EditBuffer::deleteBytes(Address address, Size length, bool joinsPrevious) {
    if (std::string why = whyLayoutIsFixed(); !why.empty()) {
        lastError_ = std::move(why);
        return false;
    }
    if (address < baseAddress || address - baseAddress > size || length > size - (address - baseAddress)) {
        lastError_ = "Only bytes within the data can be deleted";
        return false;
    }
    if (length == 0) {
        return true;
    }
    const bool started = !moved_;
    if (started && !startMove()) {
        lastError_ = "There is not enough memory to delete bytes";
        return false;
    }
    MovedEdit edit;
    edit.kind = EditKind::Delete;
    edit.address = address;
    edit.length = length;
    edit.joinsPrevious = joinsPrevious && (!edits_.empty() || !patches_.empty());
    edit.changesLayout = true;
    edit.position = address - baseAddress;
    edit.removedLength = length;
    edit.sizeBefore = size;
    edit.addedTopBefore = addedTop_;
    try {
        reserveOneMore(edits_);
        const std::unique_lock lock(changeLock_);
        edit.other = pieces_.replace(edit.position, length, PieceTree::NO_RUN);
        size -= length;
    } catch (const std::bad_alloc&) {
        if (started) {
            const std::unique_lock lock(changeLock_);
            endMove();
        }
        lastError_ = "There is not enough memory to delete bytes";
        return false;
    }
    finishMovedEdit(edit, moveOf(EditKind::Delete, address, length));
    return true;
}

bool EditBuffer::writeMoved(Patch patch, bool announce) {
    Address first = patch.address;
    Size length = patch.length;
    Size skipped = 0;
    // The part below the data has no place in the layout (a placed file's
    // bytes start at its placement).
    if (first < baseAddress) {
        const Address end = first + length;
        if (end <= baseAddress || end < first) {
            return true;
        }
        skipped = baseAddress - first;
        first = baseAddress;
        length -= skipped;
    }
    if (length == 0) {
        return true;
    }
    const Address dataEnd = baseAddress + size;
    MovedEdit edit;
    edit.kind = EditKind::Write;
    edit.address = std::min(first, dataEnd);
    edit.joinsPrevious = patch.joinsPrevious && !edits_.empty();
    edit.sizeBefore = size;
    edit.addedTopBefore = addedTop_;
    edit.position = size;
    std::vector<Patch> parts;
    PieceTree::Run run = PieceTree::NO_RUN;
    std::size_t appended = 0;
    // The stretches the write covers and whether any looks through a lens:
    // then the write cuts them out of their lensed pieces.
    struct Covered {
        Address start;
        Size count;
    };
    std::vector<Covered> covered;
    bool lensed = false;
    try {
        const auto addPart = [&](Address start, Size from, Size count) {
            Patch part;
            part.address = start;
            part.length = count;
            part.sizeBefore = size;
            if (from == 0 && count == patch.length && !patch.repeats()) {
                part.bytes = std::move(patch.bytes); // one stretch takes the bytes over
            } else {
                part.bytes = sliceOf(patch, from, count);
            }
            parts.push_back(std::move(part));
        };
        Size inside = 0;
        if (first < dataEnd) {
            inside = std::min(length, dataEnd - first);
            pieces_.forEachSeen(first - baseAddress, inside,
                                [&](Size position, Address start, Size count, const PieceLens* lens, Size) {
                                    addPart(start, skipped + (position - (first - baseAddress)), count);
                                    covered.push_back({start, count});
                                    lensed = lensed || lens != nullptr;
                                    return true;
                                });
        }
        if (lensed) {
            for (const Covered& stretch : covered) {
                run = pieces_.join(run, pieces_.makePiece(stretch.start, stretch.count));
            }
            edit.changesLayout = true;
            edit.position = first - baseAddress;
            edit.removedLength = inside;
            edit.laidLength = inside;
        }
        if (length > dataEnd - std::min(first, dataEnd)) {
            // Past the end the data grows by inserted bytes: zeros up to
            // the write, if it starts past the end, then its bytes.
            const Address beyond = std::max(first, dataEnd);
            const Size gap = beyond - dataEnd;
            const Size grown = first + length - beyond;
            if (gap > LARGEST_OFFSET || grown > LARGEST_OFFSET - gap || size > LARGEST_OFFSET - gap - grown) {
                pieces_.free(run);
                return false;
            }
            if (gap > 0) {
                Patch zeros;
                zeros.address = addedBase() + addedTop_;
                zeros.length = gap;
                zeros.sizeBefore = size;
                zeros.bytes.assign(1, Byte{0});
                parts.push_back(std::move(zeros));
            }
            addPart(addedBase() + addedTop_ + gap, skipped + (beyond - first), grown);
            edit.changesLayout = true;
            edit.laidLength += gap + grown;
            edit.addedLength = gap + grown;
            run = pieces_.join(run, pieces_.makePiece(addedBase() + addedTop_, gap + grown));
        }
        for (const Patch& part : parts) {
            edit.length += part.length;
        }
        edit.patchCount = parts.size();
        reserveOneMore(edits_);
        const std::unique_lock lock(changeLock_);
        for (Patch& part : parts) {
            patches_.append(std::move(part));
            ++appended;
        }
        if (edit.changesLayout) {
            edit.other = pieces_.replace(edit.position, edit.removedLength, run);
            size += edit.laidLength - edit.removedLength;
            addedTop_ += edit.addedLength;
        }
    } catch (const std::bad_alloc&) {
        const std::unique_lock lock(changeLock_);
        for (; appended > 0; --appended) {
            patches_.removeNewest();
        }
        pieces_.free(run);
        return false;
    } catch (const std::length_error&) {
        const std::unique_lock lock(changeLock_);
        for (; appended > 0; --appended) {
            patches_.removeNewest();
        }
        pieces_.free(run);
        return false;
    }
    if (announce) {
        finishMovedEdit(edit, {});
    } else {
        recordMovedEdit(edit);
    }
    return true;
}

bool EditBuffer::addMovedPatches(std::vector<Patch>&& patches) {
    for (const Patch& patch : patches) {
        if (patch.length > 0 && patch.bytes.empty()) {
            return false;
        }
    }
    // Each lands where the layout puts it, one after the other (the fast
    // laying by address knows nothing of moved bytes). Nobody hears of any
    // until all are laid: one that cannot be laid takes back those before
    // it, and the journal, the marks and the redo steps never knew of them.
    const std::size_t firstEdit = edits_.size();
    const std::size_t firstPatch = patches_.count();
    for (Patch& patch : patches) {
        if (!writeMoved(std::move(patch), false)) {
            const std::unique_lock lock(changeLock_);
            while (edits_.size() > firstEdit) {
                undoMovedEdit(nullptr);
            }
            noteWholeChange();
            return false;
        }
    }
    clearRedoSteps();
    announceMovedEdits(firstEdit, firstPatch);
    return true;
}

void EditBuffer::undoMovedEdit(RedoStep* step) {
    MovedEdit edit = edits_.back();
    edits_.pop_back();
    standing(edit, false);
    for (std::size_t part = 0; part < edit.patchCount; ++part) {
        // Room for them was reserved by the caller.
        if (step != nullptr) {
            step->patches.push_back(patches_.takeNewest());
        } else {
            patches_.removeNewest();
        }
    }
    if (edit.changesLayout) {
        // The edit's own run lies where it laid it, cut from its neighbours:
        // the exchange cuts no piece.
        edit.other = pieces_.exchange(edit.position, edit.laidLength, edit.other);
    }
    size = edit.sizeBefore;
    addedTop_ = edit.addedTopBefore;
    if (step != nullptr) {
        step->edits.push_back(edit);
    } else {
        pieces_.free(edit.other);
    }
    if (edits_.empty()) {
        endMove();
    }
}

bool EditBuffer::redoMovedEdit(MovedEdit& edit, std::vector<Patch>& patches, std::size_t& next) {
    const bool started = !moved_;
    if (started && !startMove()) {
        return false;
    }
    std::size_t appended = 0;
    try {
        reserveOneMore(edits_);
        for (; appended < edit.patchCount; ++appended) {
            patches_.append(std::move(patches[next + appended]));
        }
        if (edit.changesLayout) {
            edit.other = pieces_.replace(edit.position, edit.removedLength, edit.other);
        }
    } catch (const std::bad_alloc&) {
        for (; appended > 0; --appended) {
            patches[next + appended - 1] = patches_.takeNewest();
        }
        if (started) {
            endMove();
        }
        return false;
    }
    next += edit.patchCount;
    size = edit.sizeBefore - edit.removedLength + edit.laidLength;
    addedTop_ = edit.addedTopBefore + edit.addedLength;
    edits_.push_back(edit);
    standing(edit, true);
    return true;
}

void EditBuffer::replayMoves(const std::vector<MovedEdit>& edits, bool undoing) {
    if (undoing) {
        for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
            if (const LayoutMove move = moveOf(edit->kind, edit->address, edit->length);
                move.removed + move.inserted > 0) {
                moveMarks(move.reversed());
            }
        }
        return;
    }
    for (const MovedEdit& edit : edits) {
        if (const LayoutMove move = moveOf(edit.kind, edit.address, edit.length);
            move.removed + move.inserted > 0) {
            moveMarks(move);
        }
    }
}

bool EditBuffer::undoMoved() {
    aboutToDropPatches();
    // The step's room first, so that the undo itself cannot fail half way;
    // without it the undo still happens and only its redo is lost.
    std::size_t editCount = 0;
    std::size_t patchCount = 0;
    // The first move joined the patches made before it: they are the same step.
    bool joinsPatches = false;
    for (auto edit = edits_.rbegin(); edit != edits_.rend(); ++edit) {
        ++editCount;
        patchCount += edit->patchCount;
        if (!edit->joinsPrevious) {
            break;
        }
        joinsPatches = edit + 1 == edits_.rend();
    }
    RedoStep step;
    bool redoKept = true;
    try {
        step.edits.reserve(editCount);
        step.patches.reserve(patchCount);
        redoSteps_.reserve(redoSteps_.size() + 1);
    } catch (const std::bad_alloc&) {
        redoKept = false;
    }
    {
        const std::unique_lock lock(changeLock_);
        for (std::size_t count = 0; count < editCount; ++count) {
            undoMovedEdit(redoKept ? &step : nullptr);
        }
    }
    noteWholeChange();
    if (redoKept) {
        for (const MovedEdit& edit : step.edits) {
            if (const LayoutMove move = moveOf(edit.kind, edit.address, edit.length);
                move.removed + move.inserted > 0) {
                moveMarks(move.reversed());
            }
        }
        // The redo step lists its edits and patches oldest first, as redo lays them.
        std::reverse(step.edits.begin(), step.edits.end());
        std::reverse(step.patches.begin(), step.patches.end());
        redoSteps_.push_back(std::move(step));
    } else {
        clearRedoSteps();
    }
    if (joinsPatches && !patches_.empty()) {
        // The step goes on below the move; that undo tells the observer of
        // the whole step, once, and its redo brings the moves back after it.
        const std::size_t steps = redoSteps_.size();
        undo();
        if (!redoKept) {
            clearRedoSteps();
        } else if (redoSteps_.size() == steps + 1) {
            redoSteps_.back().redoesNext = true;
        }
        return true;
    }
    if (observer_ != nullptr) {
        observer_->patchUndone(*this);
    }
    return true;
}

bool EditBuffer::redoMoved() {
    RedoStep& step = redoSteps_.back();
    const std::size_t firstPatch = patches_.count();
    const std::size_t firstEdit = edits_.size();
    std::size_t next = 0;
    std::size_t redone = 0;
    {
        const std::unique_lock lock(changeLock_);
        while (redone < step.edits.size() && redoMovedEdit(step.edits[redone], step.patches, next)) {
            ++redone;
        }
        if (redone < step.edits.size()) {
            // Half a step is no step: what was put back goes back into it.
            RedoStep back;
            bool kept = true;
            try {
                back.edits.reserve(redone);
                back.patches.reserve(next);
            } catch (const std::bad_alloc&) {
                kept = false;
            }
            for (std::size_t count = 0; count < redone; ++count) {
                undoMovedEdit(kept ? &back : nullptr);
            }
            if (!kept) {
                for (std::size_t index = redone; index < step.edits.size(); ++index) {
                    pieces_.free(step.edits[index].other);
                }
                redoSteps_.pop_back();
                return false;
            }
            std::reverse(back.edits.begin(), back.edits.end());
            std::reverse(back.patches.begin(), back.patches.end());
            std::copy(back.edits.begin(), back.edits.end(), step.edits.begin());
            std::move(back.patches.begin(), back.patches.end(), step.patches.begin());
            return false;
        }
    }
    redoSteps_.pop_back();
    noteWholeChange();
    announceMovedEdits(firstEdit, firstPatch);
    return true;
}

void EditBuffer::announceMovedEdits(std::size_t firstEdit, std::size_t firstPatch) {
    // Each edit's records count those of the edits after it in the step.
    std::size_t records = 0;
    for (std::size_t index = firstEdit; index < edits_.size(); ++index) {
        records += std::max<std::size_t>(edits_[index].patchCount, 1);
    }
    std::size_t patchIndex = firstPatch;
    for (std::size_t index = firstEdit; index < edits_.size(); ++index) {
        const MovedEdit& edit = edits_[index];
        records -= std::max<std::size_t>(edit.patchCount, 1);
        tellEdit(edit, patchIndex, records);
        patchIndex += edit.patchCount;
        if (const LayoutMove move = moveOf(edit.kind, edit.address, edit.length);
            move.removed + move.inserted > 0) {
            moveMarks(move);
        }
    }
}

} // namespace tav
