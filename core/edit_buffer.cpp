#include "core/edit_buffer.h"

#include "source/address_text.h"
#include "source/descriptor_io.h"
#include "source/elf_sections.h"
#include "source/file_source.h"
#include "source/memory_limit.h"
#include "source/process_source.h"
#include "source/result.h"
#include "source/safe_save.h"

#include <algorithm>
#include <deque>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace tav {
namespace {

// How much of a fill is laid out at a time when it is written out.
constexpr Size WRITE_PIECE = Size{1} << 20;

// The changes a buffer remembers one by one; before them, only that there were some.
constexpr std::size_t REMEMBERED_CHANGES = 4096;

} // namespace

EditBuffer::EditBuffer() = default;

EditBuffer::~EditBuffer() {
    observer_ = nullptr;
    close();
}

void EditBuffer::aboutToDropPatches() const {
    if (observer_ != nullptr) {
        observer_->aboutToDropPatches(*this);
    }
}

void EditBuffer::noteChange(Address address, Size length) {
    ++changeCount_;
    changes_.push_back({changeCount_, {address, length}});
    if (changes_.size() > REMEMBERED_CHANGES) {
        forgottenUpTo_ = changes_.front().count;
        changes_.pop_front();
    }
}

void EditBuffer::noteWholeChange() {
    ++changeCount_;
    changes_.clear();
    forgottenUpTo_ = changeCount_;
}

bool EditBuffer::changesSince(std::uint64_t since, std::vector<ChangedRange>& ranges) const {
    ranges.clear();
    if (since < forgottenUpTo_ || since > changeCount_) {
        return false;
    }
    for (const Change& change : changes_) {
        if (change.count > since) {
            ranges.push_back(change.range);
        }
    }
    return true;
}

void EditBuffer::patchesReplaced() {
    if (observer_ != nullptr) {
        observer_->patchesReplaced(*this);
    }
}

bool EditBuffer::open(OpenedSource opened, std::string sourceName, Address placement) {
    if (opened.source == nullptr) {
        lastError_ = std::move(opened.error);
        return false;
    }
    const bool process = opened.source->kind() == SourceKind::Process;
    const Size length = process ? PROCESS_SPAN : opened.source->length();
    if (!process && placement != 0) {
        const ElfLayout layout = readElfLayout(*opened.source);
        const Size reach = layout.empty() ? length : layout.end();
        if (!fitsInAddressSpace(placement, reach)) {
            lastError_ = "Placed at " + hexAddress(placement) + ", its " + std::to_string(reach) +
                         " bytes would pass the end of the 64-bit address space";
            return false;
        }
    }
    replaceSource(std::move(opened.source), length, std::move(sourceName));
    if (process) {
        refreshMemoryMap();
    } else {
        placeFile(placement);
    }
    return true;
}

void EditBuffer::placeFile(Address placement) {
    const std::unique_lock lock(changeLock_);
    placement_ = placement;
    baseAddress = placement;
    layout_ = placement != 0 && source_ != nullptr ? readElfLayout(*source_) : ElfLayout();
    if (!layout_.empty() && fitsInAddressSpace(placement, layout_.end())) {
        memoryMap_ = std::make_shared<const MemoryMap>(layout_.spans(placement, displayName(false)));
        baseAddress = memoryMap_->lowest();
        size = memoryMap_->highestEnd() - baseAddress;
    } else {
        layout_ = ElfLayout();
    }
}

ElfLayout::Piece EditBuffer::filePieceAt(Address address, Size length) const {
    if (!layout_.empty()) {
        if (address < placement_) {
            return {false, 0, std::min(length, placement_ - address)};
        }
        return layout_.pieceAt(address - placement_, length);
    }
    if (address < placement_) {
        return {false, 0, std::min(length, placement_ - address)};
    }
    return {true, address - placement_, length};
}

std::optional<Address> EditBuffer::addressOfFileOffset(Address offset, Size& run) const {
    if (!layout_.empty()) {
        const std::optional<Address> address = layout_.addressOfFileOffset(offset, run);
        return address ? std::optional<Address>(*address + placement_) : std::nullopt;
    }
    if (offset > NOT_FOUND - placement_) {
        run = 0;
        return std::nullopt;
    }
    run = NOT_FOUND - placement_ - offset;
    return placement_ + offset;
}

bool EditBuffer::writeSource(Address address, Size length, const Byte* bytes, std::string& error) {
    if (source_ == nullptr) {
        error = "nothing is open";
        return false;
    }
    return source_->write(address, length, bytes, error);
}

bool EditBuffer::refreshMemoryMap() {
    MemoryMap map;
    if (source_ == nullptr || !source_->readMemoryMap(map)) {
        return false;
    }
    if (!map.empty()) {
        baseAddress = map.lowest();
        size = map.highestEnd() - map.lowest();
    }
    memoryMap_ = std::make_shared<const MemoryMap>(std::move(map));
    noteWholeChange();
    return true;
}

const MemoryMap* EditBuffer::memoryMap() const {
    return (isProcess() || !layout_.empty()) && memoryMap_ != nullptr && !memoryMap_->empty()
               ? memoryMap_.get()
               : nullptr;
}

std::optional<ReadFailure> EditBuffer::readFailure() const {
    if (source_ == nullptr) {
        return std::nullopt;
    }
    std::optional<ReadFailure> failure = source_->readFailure();
    if (failure) {
        Size run = 0;
        failure->address = addressOfFileOffset(failure->address, run).value_or(placement_);
    }
    return failure;
}

void EditBuffer::forgetReadFailure() const {
    if (source_ != nullptr) {
        source_->forgetReadFailure();
    }
}

std::shared_ptr<const MemoryMap> EditBuffer::sharedMemoryMap() const {
    return memoryMap() != nullptr ? memoryMap_ : nullptr;
}

void EditBuffer::replaceSource(std::unique_ptr<DataSource> source, Size sourceSize, std::string sourceName) {
    // sourceName is a copy: it may have been this buffer's own name, which
    // close clears.
    close();
    size = sourceSize;
    const std::unique_lock lock(changeLock_);
    source_ = std::move(source);
    name = std::move(sourceName);
    if (source_ != nullptr && source_->kind() == SourceKind::File) {
        sections_ = readElfSections(*source_);
    }
    lastError_.clear();
}

bool EditBuffer::close() {
    aboutToDropPatches();
    {
        const std::unique_lock lock(changeLock_);
        source_.reset();
        patches_.clear();
        placement_ = 0;
        layout_ = ElfLayout();
        moved_ = false;
        edits_.clear();
        pieces_.clear();
        addedTop_ = 0;
        patchesBeforeMove_ = 0;
        shiftingEdits_ = 0;
    }
    noteWholeChange();
    redoSteps_.clear();
    name.clear();
    size = 0;
    baseAddress = 0;
    memoryMap_ = nullptr;
    sections_.clear();
    patchesReplaced();
    return true;
}

Size EditBuffer::readSource(Address address, Size length, Byte* destination) const {
    if (source_ == nullptr || address < placement_) {
        return 0;
    }
    if (!layout_.empty()) {
        return layout_.read(*source_, address - placement_, length, destination);
    }
    return std::min(source_->read(address - placement_, length, destination), length);
}

Size EditBuffer::read(Address address, Size length, Byte* destination) const {
    return readSpan(address, length, destination, length).count;
}

EditBuffer::SpanRead EditBuffer::readSpan(Address address, Size length, Byte* destination,
                                          Size longestGap) const {
    if (moved_) {
        return readMoved(address, length, destination);
    }
    if (!isProcess() && layout_.empty()) {
        return readFlat(address, length, destination);
    }
    const Size sourceCount = readSource(address, length, destination);
    SpanRead result{sourceCount, sourceCount};
    patches_.forEachVisible(address, length, [&](Size position, const Patch& patch, Size skip, Size count) {
        if (position > result.count) {
            // A gap between the data so far and this patch reads as zeros,
            // unless it is long enough to end the data.
            if (position - result.count >= longestGap) {
                return false;
            }
            std::fill(destination + result.count, destination + position, Byte{0});
        }
        patch.copyBytes(skip, count, destination + position);
        result.count = std::max(result.count, position + count);
        if (position <= result.solid) {
            result.solid = std::max(result.solid, position + count);
        }
        return true;
    });
    return result;
}

EditBuffer::SpanRead EditBuffer::readFlat(Address address, Size length, Byte* destination) const {
    // Every byte of the range is data: the source's, a patch's, or a 0 where
    // a patch past the end left a gap (a save writes those zeros too). Below
    // the base (a placed file's address) lies nothing.
    const Size sourceCount = readSource(address, length, destination);
    SpanRead result{sourceCount, sourceCount};
    patches_.forEachVisible(address, length, [&](Size position, const Patch& patch, Size skip, Size count) {
        if (position > result.count) {
            std::fill(destination + result.count, destination + position, Byte{0});
        }
        patch.copyBytes(skip, count, destination + position);
        result.count = std::max(result.count, position + count);
        return true;
    });
    const Address end = baseAddress + size;
    if (address >= baseAddress && address < end && result.count < std::min(length, end - address)) {
        const Size inRange = std::min(length, end - address);
        std::fill(destination + result.count, destination + inRange, Byte{0});
        result.count = inRange;
    }
    result.solid = result.count;
    return result;
}

const Byte* EditBuffer::viewInPlace(Address address, Size length, bool mapNow) const {
    // Bytes that moved (inserts, deletes) or segments laid apart are not the
    // source's bytes at address - placement: those spans are read, not viewed.
    if (source_ == nullptr || isProcess() || moved_ || placedBySegments() || address < placement_ ||
        length == 0) {
        return nullptr;
    }
    bool patched = false;
    patches_.forEachVisible(address, length, [&](Size, const Patch&, Size, Size) {
        patched = true;
        return false;
    });
    return patched ? nullptr : source_->view(address - placement_, length, mapNow);
}

void EditBuffer::doneViewing(Address address, Size length) const {
    if (source_ != nullptr && !isProcess() && address >= placement_) {
        source_->doneViewing(address - placement_, length);
    }
}

bool EditBuffer::viewsCut() const {
    return source_ != nullptr && source_->viewsCut();
}

std::unique_ptr<SearchMemo> EditBuffer::takeSearchMemo() const {
    const std::lock_guard lock(searchMemoMutex_);
    return std::move(searchMemo_);
}

void EditBuffer::keepSearchMemo(std::unique_ptr<SearchMemo> memo) const {
    const std::lock_guard lock(searchMemoMutex_);
    searchMemo_ = std::move(memo);
}

bool EditBuffer::appendPatch(Patch patch) {
    if (moved_) {
        return writeMoved(std::move(patch));
    }
    const Address address = patch.address;
    const Size length = patch.length;

    patch.sizeBefore = size;
    try {
        const std::unique_lock lock(changeLock_);
        patches_.append(std::move(patch));
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    noteChange(address, length);
    size = sizeReaching(address, length);
    clearRedoSteps();
    if (observer_ != nullptr) {
        observer_->patchAdded(*this, patches_.newest());
    }
    return true;
}

bool EditBuffer::addPatch(Address address, Size length, const Byte* bytes, bool joinsPrevious) {
    if (length > 0 && bytes == nullptr) {
        return false;
    }
    Patch patch;
    patch.address = address;
    patch.length = length;
    // Once bytes moved there is a step to join even before any patch (a
    // delete leaves none).
    patch.joinsPrevious = joinsPrevious && hasPatches();
    try {
        patch.bytes.assign(bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return appendPatch(std::move(patch));
}

bool EditBuffer::rewriteNewestByte(Address address, Byte byte) {
    // Once the layout moved, edits are kept (and journaled) as edits in
    // shown addresses, not as the patches beneath.
    if (moved_) {
        return rewriteNewestMovedByte(address, byte);
    }
    if (patches_.empty()) {
        return false;
    }
    const Patch& newest = patches_.newest();
    if (newest.address != address || newest.length != 1 || newest.repeats()) {
        return false;
    }
    overwriteNewestByte(address, byte);
    if (observer_ != nullptr) {
        observer_->newestPatchRewritten(*this, patches_.newest());
    }
    return true;
}

void EditBuffer::overwriteNewestByte(Address address, Byte byte) {
    // A record that still reads the old byte on another thread is done first.
    aboutToDropPatches();
    {
        const std::unique_lock lock(changeLock_);
        patches_.overwriteNewest(&byte);
    }
    noteChange(address, 1);
}

bool EditBuffer::addPatch(Address address, std::vector<Byte>&& bytes) {
    Patch patch;
    patch.address = address;
    patch.length = bytes.size();
    patch.bytes = std::move(bytes);
    return appendPatch(std::move(patch));
}

bool EditBuffer::addPatches(std::vector<Patch>&& patches) {
    if (patches.empty()) {
        return true;
    }
    if (moved_) {
        return addMovedPatches(std::move(patches));
    }
    const Size sizeBeforeAll = size;
    for (Patch& patch : patches) {
        patch.sizeBefore = size;
        size = sizeReaching(patch.address, patch.length);
    }
    patches.front().joinsPrevious = patches.front().joinsPrevious && !patches_.empty();
    const std::size_t before = patches_.count();
    try {
        const std::unique_lock lock(changeLock_);
        patches_.appendAll(std::move(patches));
    } catch (const std::bad_alloc&) {
        size = sizeBeforeAll;
        return false;
    } catch (const std::length_error&) {
        size = sizeBeforeAll;
        return false;
    } catch (const std::invalid_argument&) {
        size = sizeBeforeAll;
        return false;
    }
    clearRedoSteps();
    if (patches_.count() - before > REMEMBERED_CHANGES) {
        noteWholeChange();
    } else {
        for (std::size_t index = before; index < patches_.count(); ++index) {
            noteChange(patches_[index].address, patches_[index].length);
        }
    }
    if (observer_ != nullptr) {
        for (std::size_t index = before; index < patches_.count(); ++index) {
            observer_->patchAdded(*this, patches_[index]);
        }
    }
    return true;
}

bool EditBuffer::addFill(Address address, Size length, const Byte* pattern, Size patternLength,
                         bool joinsPrevious) {
    if (length > 0 && (pattern == nullptr || patternLength == 0)) {
        return false;
    }
    Patch patch;
    patch.address = address;
    patch.length = length;
    patch.joinsPrevious = joinsPrevious && hasPatches();
    try {
        patch.bytes.assign(pattern, pattern + std::min(length, patternLength));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return appendPatch(std::move(patch));
}

Size EditBuffer::sizeReaching(Address address, Size length) const {
    // The range grows to reach the patch's end. A patch that starts below
    // the base (typed above a process buffer's first row) grows it only as
    // far as its end reaches into the range: address - baseAddress would
    // wrap to nearly 2^64 and make one typed byte claim the address space.
    if (address >= baseAddress) {
        return std::max(size, address - baseAddress + length);
    }
    if (const Address end = address + length; end > baseAddress && end > address) {
        return std::max(size, end - baseAddress);
    }
    return size;
}

bool EditBuffer::undo() {
    if (moved_) {
        return undoMoved();
    }
    if (patches_.empty()) {
        return false;
    }
    aboutToDropPatches();
    // When the redo step cannot be kept (out of memory) the undo still
    // happens; only its redo is lost.
    std::vector<Patch> step;
    bool redoKept = true;
    bool joined = true;
    std::unique_lock lock(changeLock_);
    while (joined && !patches_.empty()) {
        joined = patches_.newest().joinsPrevious;
        size = patches_.newest().sizeBefore;
        // Moved, not copied: taking back a gibibyte XOR costs no second gibibyte.
        Patch patch = patches_.takeNewest();
        noteChange(patch.address, patch.length);
        if (redoKept) {
            try {
                step.push_back(std::move(patch));
            } catch (const std::bad_alloc&) {
                redoKept = false;
            }
        }
    }
    // The redo step lists its patches oldest first, as redo appends them.
    std::reverse(step.begin(), step.end());
    try {
        if (redoKept) {
            redoSteps_.push_back(RedoStep{std::move(step), nullptr, 0, {}, nullptr});
        }
    } catch (const std::bad_alloc&) {
        redoKept = false;
    }
    if (!redoKept) {
        redoSteps_.clear();
    }
    lock.unlock();
    if (observer_ != nullptr) {
        observer_->patchUndone(*this);
    }
    return true;
}

bool EditBuffer::undoAll() {
    if (!hasPatches()) {
        return false;
    }
    aboutToDropPatches();
    const Size sizeAfter = size;
    const bool wasMoved = moved_;
    if (moved_) {
        replayMoves(edits_, true);
        // The layout and its edits go aside whole with the patches: the
        // first edit's size is the size before any move.
        size = patchesBeforeMove_ > 0 ? patches_[0].sizeBefore : edits_.front().sizeBefore;
        std::unique_ptr<MovedState> aside;
        std::unique_ptr<PatchList> list;
        try {
            aside = std::make_unique<MovedState>();
            list = std::make_unique<PatchList>();
            redoSteps_.reserve(redoSteps_.size() + 1);
        } catch (const std::bad_alloc&) {
            aside = nullptr;
        }
        const std::unique_lock lock(changeLock_);
        if (aside != nullptr) {
            swapMovedState(*aside);
            list->swap(patches_);
            redoSteps_.push_back(RedoStep{{}, std::move(list), sizeAfter, {}, std::move(aside)});
        } else {
            patches_.clear();
            moved_ = false;
            edits_.clear();
            pieces_.clear();
            addedTop_ = 0;
            patchesBeforeMove_ = 0;
            shiftingEdits_ = 0;
            redoSteps_.clear();
        }
    }
    if (wasMoved) {
        noteWholeChange();
        patchesReplaced();
        return true;
    }
    size = patches_[0].sizeBefore;
    // The whole list is set aside as it is, so that Undo All and its Redo
    // cost nothing for a million patches. Without the memory for that the
    // undo still happens; only its redo is lost.
    std::unique_lock lock(changeLock_);
    try {
        auto whole = std::make_unique<PatchList>();
        whole->swap(patches_);
        try {
            redoSteps_.push_back(RedoStep{{}, std::move(whole), sizeAfter, {}, nullptr});
        } catch (const std::bad_alloc&) {
            redoSteps_.clear();
        }
    } catch (const std::bad_alloc&) {
        patches_.clear();
        redoSteps_.clear();
    }
    lock.unlock();
    noteWholeChange();
    patchesReplaced();
    return true;
}

bool EditBuffer::redo() {
    if (redoSteps_.empty()) {
        return false;
    }
    if (!redoSteps_.back().edits.empty()) {
        return redoMoved();
    }
    if (RedoStep& whole = redoSteps_.back(); whole.whole != nullptr) {
        // Right after the Undo All: no edit came since, or the step would be gone.
        {
            const std::unique_lock lock(changeLock_);
            patches_.swap(*whole.whole);
            if (whole.wholeMoved != nullptr) {
                swapMovedState(*whole.wholeMoved);
            }
        }
        if (moved_) {
            noteWholeChange();
            size = whole.sizeAfter;
            redoSteps_.pop_back();
            patchesReplaced();
            replayMoves(edits_, false);
            return true;
        }
        noteWholeChange();
        size = whole.sizeAfter;
        redoSteps_.pop_back();
        if (observer_ != nullptr) {
            for (const Patch& patch : patches_) {
                observer_->patchAdded(*this, patch);
            }
        }
        return true;
    }
    std::vector<Patch>& step = redoSteps_.back().patches;
    const Size sizeBeforeStep = size;
    std::size_t appended = 0;
    std::unique_lock lock(changeLock_);
    try {
        for (Patch& patch : step) {
            patch.sizeBefore = size;
            const Size reached = sizeReaching(patch.address, patch.length);
            patches_.append(std::move(patch));
            size = reached;
            ++appended;
        }
    } catch (const std::bad_alloc&) {
        // Half a step is no step: what was put back goes back into the step.
        for (; appended > 0; --appended) {
            step[appended - 1] = patches_.takeNewest();
        }
        size = sizeBeforeStep;
        return false;
    }
    const bool redoesNext = redoSteps_.back().redoesNext;
    redoSteps_.pop_back();
    lock.unlock();
    for (std::size_t index = patches_.count() - appended; index < patches_.count(); ++index) {
        noteChange(patches_[index].address, patches_[index].length);
    }
    if (observer_ != nullptr) {
        for (std::size_t index = patches_.count() - appended; index < patches_.count(); ++index) {
            observer_->patchAdded(*this, patches_[index]);
        }
    }
    // The moves that one Undo took together with these patches come back too.
    if (redoesNext && !redoSteps_.empty()) {
        return redo();
    }
    return true;
}

bool EditBuffer::saveToFile(const std::string& path) {
    announceCommit();
    std::string error;
    auto saved = writeSavedFile(path, error);
    return takeSavedFile(std::move(saved), path, error);
}

void EditBuffer::announceCommit() const {
    if (observer_ != nullptr) {
        observer_->aboutToCommit(*this);
    }
}

std::unique_ptr<FileSource> EditBuffer::writeSavedFile(const std::string& path, std::string& error,
                                                       WorkProgress* progress, TargetWay way,
                                                       SaveProblem* problem) const {
    // A placed file takes each patch at its file offset; the part of a patch
    // below the placement has no place in the file, and the rest is copied
    // out. A file placed by its segments takes each piece of a patch at the
    // file offset its segment loads there; a piece over a segment's zeros or
    // between segments has no place in the file, and the save says so
    // rather than drop it.
    std::deque<std::vector<Byte>> cutPatches;
    std::vector<ByteRun> runs;
    SaveRequest request;
    if (moved_) {
        try {
            layMovedSave(request, runs, cutPatches);
        } catch (const std::bad_alloc&) {
            error = "There is not enough memory to lay out the saved file";
            return nullptr;
        }
    } else if (layout_.empty()) {
        try {
            layFlatSave(runs, cutPatches, progress);
        } catch (const std::bad_alloc&) {
            error = "There is not enough memory to lay out the saved file";
            return nullptr;
        }
    } else {
        runs.reserve(patches_.count());
    }
    for (std::size_t index = 0; !moved_ && !layout_.empty() && index < patches_.count(); ++index) {
        const Patch& patch = patches_[index];
        if (patch.length == 0) {
            continue;
        }
        for (Size done = 0; done < patch.length;) {
            const Address at = patch.address + done;
            const ElfLayout::Piece piece = filePieceAt(at, patch.length - done);
            if (piece.length == 0) {
                break;
            }
            if (!piece.inFile && !layout_.empty() && at >= placement_) {
                error = "The patch at " + hexAddress(at) + " lies where " + displayName(false) +
                        " holds no bytes of the file (a segment's zeros or between its segments); "
                        "a save cannot write it";
                return nullptr;
            }
            if (piece.inFile && done == 0 && piece.length == patch.length) {
                runs.push_back({piece.fileOffset, patch.length, patch.bytes.data(), patch.bytes.size()});
            } else if (piece.inFile) {
                std::vector<Byte>& part = cutPatches.emplace_back(static_cast<std::size_t>(piece.length));
                patch.copyBytes(done, part.size(), part.data());
                runs.push_back({piece.fileOffset, part.size(), part.data(), part.size()});
            }
            done += piece.length;
        }
    }
    // Another kind of source (one held in memory) has no file to copy.
    const auto* original = dynamic_cast<const FileSource*>(source_.get());
    request.progress = progress;
    request.way = way;
    if (original != nullptr && !original->isBlockDevice()) {
        request.originalName = name;
        request.originalIdentity = fileIdentityAt(name);
    }
    SaveResult result = saveFile(path, original, runs, request);
    error = std::move(result.error);
    if (problem != nullptr) {
        *problem = result.problem;
    }
    return std::move(result.saved);
}

namespace {

// A run of count bytes of patch from its byte skip on, at offset of the
// saved file; a pattern shown from inside its period is written turned.
ByteRun runOfPatch(const Patch& patch, Size skip, Size count, Address offset,
                   std::deque<std::vector<Byte>>& turned) {
    const Size period = patch.bytes.size();
    if (!patch.repeats()) {
        return {offset, count, patch.bytes.data() + skip, count};
    }
    if (skip % period == 0) {
        return {offset, count, patch.bytes.data(), period};
    }
    std::vector<Byte>& pattern = turned.emplace_back(static_cast<std::size_t>(period));
    patch.copyBytes(skip, period, pattern.data());
    return {offset, count, pattern.data(), period};
}

} // namespace

void EditBuffer::layFlatSave(std::vector<ByteRun>& runs, std::deque<std::vector<Byte>>& turned,
                             WorkProgress* progress) const {
    // What shows of the patches, in rising order at rising file offsets:
    // the runs share no byte, so the save may lay those close together in
    // one write (a script's million scattered bytes), and a byte that a
    // newer patch covers is not written twice. Those bytes count as done.
    Size patched = 0;
    for (const Patch& patch : patches_) {
        patched += patch.length;
    }
    Size shown = 0;
    const auto layShown = [&](Size position, const Patch& patch, Size skip, Size count) {
        shown += count;
        for (Size done = 0; done < count;) {
            const Address at = position + done;
            const ElfLayout::Piece piece = filePieceAt(at, count - done);
            if (piece.length == 0) {
                break;
            }
            if (piece.inFile) {
                runs.push_back(runOfPatch(patch, skip + done, piece.length, piece.fileOffset, turned));
            }
            done += piece.length;
        }
        return true;
    };
    // The whole circle: all but the top address, then the top address.
    constexpr Address TOP = ~Address{0};
    patches_.forEachVisible(0, TOP, layShown);
    patches_.forEachVisible(TOP, 1, [&](Size, const Patch& patch, Size skip, Size count) {
        return layShown(TOP, patch, skip, count);
    });
    static_cast<void>(advanceProgress(progress, patched - std::min(patched, shown)));
}

void EditBuffer::layMovedSave(SaveRequest& request, std::vector<ByteRun>& runs,
                              std::deque<std::vector<Byte>>& turned) const {
    // The source's stretches are copied to where the layout puts them, and
    // every patch that shows is written at its shown offset. A fill that
    // shows from inside its pattern is written with the pattern turned. A
    // piece seen through a lens is worked out as it is written, patches
    // beneath and all.
    request.moved = layoutMoved();
    request.laidOut = true;
    request.length = size;
    request.readShown = [this](Size offset, Size length, Byte* destination) {
        return readLensed(offset, length, destination);
    };
    const Size sourceLength = source_ != nullptr ? source_->length() : 0;
    pieces_.forEachSeen(0, size, [&](Size position, Address start, Size count, const PieceLens* lens, Size) {
        if (lens != nullptr) {
            if (!request.shown.empty() && request.shown.back().to + request.shown.back().length == position) {
                request.shown.back().length += count;
            } else {
                request.shown.push_back({position, count});
            }
            return true;
        }
        const Address offset = start - placement_;
        if (start >= placement_ && offset < sourceLength) {
            request.stretches.push_back({offset, position, std::min(count, sourceLength - offset)});
        }
        patches_.forEachVisible(start, count, [&](Size at, const Patch& patch, Size skip, Size shown) {
            runs.push_back(runOfPatch(patch, skip, shown, position + at, turned));
            return true;
        });
        return true;
    });
}

bool EditBuffer::takeSavedFile(std::unique_ptr<FileSource> saved, const std::string& path,
                               const std::string& error) {
    if (saved == nullptr) {
        lastError_ = error;
        return false;
    }
    const Size length = saved->length();
    const Address placement = placement_;
    replaceSource(std::move(saved), length, path);
    placeFile(placement);
    return true;
}

Size EditBuffer::savedByteCount() const {
    Size count = 0;
    if (const auto* original = dynamic_cast<const FileSource*>(source_.get())) {
        count = original->length();
    }
    for (const Patch& patch : patches_) {
        count += patch.length;
    }
    return count;
}

namespace {

// Writes one patch into the process in pieces, each added to progress, so
// that a cancel is seen inside a long patch (a fill or an XOR of gigabytes),
// not only after it: cancelled is then set and the pieces written so far
// stay for the caller to put back. True when every byte was written. A
// range the process cannot hold is refused before any piece lands, as one
// write of the whole range would be.
bool writeIntoSource(DataSource& process, const Patch& patch, std::string& error, WorkProgress* progress,
                     bool& cancelled) {
    if (patch.address > LARGEST_OFFSET || patch.length > LARGEST_OFFSET - patch.address) {
        error = std::strerror(EFAULT);
        return false;
    }
    Size written = 0;
    bool failed = false;
    const auto writePiece = [&](Size offset, const Byte* bytes, Size count) {
        if (!process.write(patch.address + offset, count, bytes, error)) {
            failed = true;
            return false;
        }
        written += count;
        if (!advanceProgress(progress, count)) {
            cancelled = true;
            return false;
        }
        return true;
    };
    if (!patch.repeats()) {
        if (patch.length == 0) {
            return process.write(patch.address, 0, patch.bytes.data(), error);
        }
        for (Size offset = 0;
             offset < patch.length &&
             writePiece(offset, patch.bytes.data() + offset, std::min(WRITE_PIECE, patch.length - offset));
             offset += WRITE_PIECE) {
        }
        return !failed && written == patch.length;
    }
    try {
        static_cast<void>(patch.writeOut(WRITE_PIECE, writePiece));
    } catch (const std::bad_alloc&) {
        error = std::strerror(ENOMEM);
        return false;
    }
    return !failed && written == patch.length;
}

} // namespace

bool EditBuffer::patchProcess() {
    if (!isProcess()) {
        lastError_ = "Not a process";
        return false;
    }
    announceCommit();
    return settleProcessCommit(writePatchesIntoProcess());
}

EditBuffer::ProcessCommit EditBuffer::writePatchesIntoProcess(WorkProgress* progress) const {
    ProcessCommit commit;
    commit.written.assign(patches_.count(), false);
    // What the process held where each patch went, kept only while a cancel
    // may still come, and whether the patch was written whole.
    struct Held {
        Address address;
        std::vector<Byte> bytes;
        bool written;
    };
    std::vector<Held> before;
    bool stopped = false;
    std::size_t index = 0;
    for (const Patch& patch : patches_) {
        std::optional<std::vector<Byte>> held;
        if (progress != nullptr) {
            // Without the bytes it replaces a cancel could not put this
            // patch back: the commit stops before it and puts back the
            // others, as a cancel does.
            held = tryAllocateBytes(patch.length);
            if (!held) {
                commit.firstError = Failure{ENOMEM, "Cannot keep the bytes that the patch at " +
                                                        hexAddress(patch.address) + " replaces"}
                                        .text();
                stopped = true;
                break;
            }
            held->resize(static_cast<std::size_t>(source_->read(patch.address, patch.length, held->data())));
        }
        std::string error;
        bool cancelled = false;
        if (writeIntoSource(*source_, patch, error, progress, cancelled)) {
            commit.written[index] = true;
        } else if (!cancelled && commit.firstError.empty()) {
            commit.firstError = error;
        }
        if (held) {
            before.push_back({patch.address, std::move(*held), commit.written[index]});
        }
        ++index;
        // A patch whose write failed counted none of its bytes: a cancel
        // meanwhile is seen here.
        if (cancelled || (progress != nullptr && progress->cancelled())) {
            commit.cancelled = true;
            break;
        }
    }
    if (commit.cancelled || stopped) {
        // A failed write may have landed in part, so its bytes go back too;
        // only a patch written whole must come back whole.
        for (auto held = before.rbegin(); held != before.rend(); ++held) {
            std::string error;
            if (!source_->write(held->address, held->bytes.size(), held->bytes.data(), error) &&
                held->written && commit.rollbackError.empty()) {
                commit.rollbackError =
                    "Cannot put back the bytes at " + hexAddress(held->address) + ": " + error;
            }
        }
        commit.written.assign(commit.written.size(), false);
    }
    return commit;
}

bool EditBuffer::settleProcessCommit(const ProcessCommit& commit) {
    aboutToDropPatches();
    // Written patches leave the list; the others stay, oldest first, with
    // the size recomputed as if only they had been added. A written patch
    // that overlaps one that stays stays too: a failed write may have landed
    // in part, and without the newer patch the list would show (and a second
    // commit would write) the older bytes over the newer ones.
    std::vector<Patch> kept;
    Size sizeBeforeAll = patches_.empty() ? size : patches_[0].sizeBefore;
    auto overlapsKept = [&](const Patch& patch) {
        return std::any_of(kept.begin(), kept.end(), [&](const Patch& other) {
            return patch.length != 0 && other.length != 0 &&
                   (patch.address - other.address < other.length ||
                    other.address - patch.address < patch.length);
        });
    };
    std::size_t index = 0;
    for (const Patch& patch : patches_) {
        const bool written = index < commit.written.size() && commit.written[index];
        ++index;
        if (!written || overlapsKept(patch)) {
            kept.push_back(patch);
        }
    }
    {
        const std::unique_lock lock(changeLock_);
        patches_.clear();
        redoSteps_.clear();
        size = sizeBeforeAll;
        for (Patch& patch : kept) {
            // What stays of an import is no longer one step: each kept patch is
            // undone on its own.
            patch.joinsPrevious = false;
            patch.sizeBefore = size;
            size = sizeReaching(patch.address, patch.length);
            patches_.append(std::move(patch));
        }
    }
    patchesReplaced();
    if (!kept.empty()) {
        lastError_ = commit.firstError;
        return false;
    }
    lastError_.clear();
    return true;
}

std::string EditBuffer::displayName(bool whole) const {
    if (whole) {
        return name;
    }
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool EditBuffer::isFile() const {
    return source_ != nullptr && source_->kind() == SourceKind::File;
}

bool EditBuffer::isProcess() const {
    return source_ != nullptr && source_->kind() == SourceKind::Process;
}

std::optional<FileIdentity> EditBuffer::fileIdentity() const {
    const auto* file = dynamic_cast<const FileSource*>(source_.get());
    if (file == nullptr) {
        return std::nullopt;
    }
    return file->identity();
}

bool EditBuffer::sourceChangedOnDisk() const {
    const auto* file = dynamic_cast<const FileSource*>(source_.get());
    return file != nullptr && file->changedOnDisk(name);
}

std::string EditBuffer::sectionAt(Address address) const {
    if (address < placement_) {
        return {};
    }
    if (!layout_.empty()) {
        return elfSectionAtAddress(sections_, layout_.linkedAddress(address - placement_));
    }
    return elfSectionAt(sections_, address - placement_);
}

bool EditBuffer::processEnded() const {
    const auto* process = dynamic_cast<const ProcessSource*>(source_.get());
    return process != nullptr && process->hasExited();
}

std::int64_t EditBuffer::processId() const {
    const auto* process = dynamic_cast<const ProcessSource*>(source_.get());
    return process != nullptr ? process->processId() : -1;
}

bool EditBuffer::changedAt(Address address, Size& run) const {
    if (!moved_) {
        return patches_.classify(address, run);
    }
    if (address < baseAddress || address - baseAddress >= size) {
        return false;
    }
    Size left = 0;
    const PieceLens* lens = nullptr;
    const Address layer = pieces_.pieceAt(address - baseAddress, left, &lens);
    run = std::min(run, left);
    // Bytes combined with a pattern and inserted bytes (their own layer)
    // changed; the others may be patched beneath.
    return lens != nullptr || layer - addedBase() < (Address{1} << 63U) || patches_.classify(layer, run);
}

void EditBuffer::addFollower(LayoutFollower& follower) {
    followers_.push_back(&follower);
}

void EditBuffer::removeFollower(const LayoutFollower& follower) {
    followers_.erase(std::remove(followers_.begin(), followers_.end(), &follower), followers_.end());
}

} // namespace tav
