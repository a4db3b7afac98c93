#pragma once
// One document: a window onto a file or a process's memory with an ordered
// list of patches laid over it. The source is never written while the user
// edits; only saveToFile and patchProcess move the patches into a real file
// or into the process.

#include "core/layout_move.h"
#include "core/patch_list.h"
#include "core/patch_observer.h"
#include "core/piece_tree.h"
#include "core/search_memo.h"
#include "source/address_range.h"
#include "source/elf_sections.h"
#include "source/elf_segments.h"
#include "source/file_source.h"
#include "source/memory_map.h"
#include "source/safe_save.h"
#include "source/source_opening.h"
#include "source/types.h"
#include "source/work_progress.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace tav {

// Bytes whose shown value may have changed.
using ChangedRange = AddressRange;

class EditBuffer {
public:
    EditBuffer();
    virtual ~EditBuffer();
    EditBuffer(const EditBuffer&) = delete;
    EditBuffer& operator=(const EditBuffer&) = delete;

    // Reads from opened's source from now on, under sourceName, dropping the
    // old source and every patch. size becomes the source's length. A
    // process's range is its whole mapped address space: baseAddress the
    // lowest mapping, size up to the end of the highest (PROCESS_SPAN, with
    // baseAddress 0 until the opener sets it, when its mappings cannot be
    // read). When nothing was opened the buffer is left exactly as it was
    // and lastError() gives opened's reason.
    //
    // A file may be placed at an address: its byte 0 is then shown, read,
    // searched and compared at placement (baseAddress becomes placement),
    // bytes below it are no data, and a save writes each patch at its file
    // offset, address - placement. An ELF file with loadable segments is
    // placed as the loader lays it out instead (see ElfLayout): each segment
    // at placement + its address, and the addresses between them hold no
    // data, as a process's gaps hold none; its segments are its mappings.
    bool open(OpenedSource opened, std::string sourceName, Address placement = 0);
    // Drops the source and every patch; the views keep their places.
    bool close();

    // Reads length bytes at address through the patch overlay into
    // destination and returns the count of leading valid bytes. Bytes below
    // the count that neither the source nor a patch supplies are 0; bytes at
    // and past the count are not written. A buffer that is not a process's
    // holds data throughout [baseAddress, baseAddress + size): past the
    // source's end, where a patch beyond it left a gap, every byte reads as
    // 0, as a save writes it; below baseAddress and past the range there is
    // none. Reads may run on several threads
    // at once (the window paints while a search reads in the background);
    // changing the patches or the source may not overlap them.
    [[nodiscard]] Size read(Address address, Size length, Byte* destination) const;

    // How a span read ended: count as read reports it, and solid, how many
    // of those leading bytes came without a gap (from the source or a patch,
    // none read as a filler 0).
    struct SpanRead {
        Size count = 0;
        Size solid = 0;
    };
    // Reads as read does, except that in a process's buffer a run of
    // longestGap or more bytes that neither the source nor a patch supplies
    // (unmapped memory) ends the data before it. With
    // longestGap at least length this is read itself; the searches read
    // large spans with the gap their fixed chunks would have bridged, so
    // that they see exactly the data those chunks would have seen.
    [[nodiscard]] SpanRead readSpan(Address address, Size length, Byte* destination, Size longestGap) const;

    // The shown bytes [address, address + length) where they can be looked
    // at in place, without a copy: a file's own bytes in its mapping, with
    // no patch over any of them. Null otherwise (a patch in the span, bytes
    // past the source's end, a process, a disk): read them then. What a view
    // shows holds only while viewsCut() stays false (the file may be cut
    // short while it is looked at); a cut is also the source's read failure.
    // mapNow: see DataSource::view.
    [[nodiscard]] const Byte* viewInPlace(Address address, Size length, bool mapNow = false) const;
    // Says that the view viewInPlace gave of [address, address + length) is
    // done with (see DataSource::doneViewing); the bytes may still be looked
    // at, at the cost of mapping them again.
    void doneViewing(Address address, Size length) const;
    [[nodiscard]] bool viewsCut() const;

    // What a search keeps between calls (search_memo.h). One search at a
    // time has it: takeSearchMemo gives null while another holds it (or
    // none is kept), keepSearchMemo puts one back for the next.
    [[nodiscard]] std::unique_ptr<SearchMemo> takeSearchMemo() const;
    void keepSearchMemo(std::unique_ptr<SearchMemo> memo) const;

    // Appends a patch exactly as given (no merging, no clipping). With
    // joinsPrevious the patch belongs to the undo step of the one before it.
    // A stored patch is a new edit: nothing undone before it can be redone
    // any more.
    bool addPatch(Address address, Size length, const Byte* bytes, bool joinsPrevious = false);
    // Appends a patch of length bytes at address whose bytes are
    // pattern[0, patternLength) repeated from its first byte; it keeps the
    // pattern only, however long the range. False on a lack of memory or an
    // empty pattern for a non-empty range. joinsPrevious as for addPatch.
    bool addFill(Address address, Size length, const Byte* pattern, Size patternLength,
                 bool joinsPrevious = false);
    // Appends a patch of bytes.size() bytes at address that takes over the
    // bytes without copying them.
    bool addPatch(Address address, std::vector<Byte>&& bytes);
    // Appends the patches (address, length, bytes and joinsPrevious set;
    // bytes fewer than length repeat, as a fill's) oldest first, as that
    // many addPatch calls would, at the cost of a sort when the buffer has
    // no patch yet (see PatchList::appendAll). False, with nothing added and
    // patches as they were, when the memory runs out or a patch has a
    // length but no bytes.
    bool addPatches(std::vector<Patch>&& patches);
    // Sets the byte of the newest edit, which must be one byte written or
    // inserted at address: the low digit of a typed byte completes the edit
    // of its high digit, so that the byte stays one patch, one undo step and
    // one journal record. False, changing nothing, for any other newest edit.
    bool rewriteNewestByte(Address address, Byte byte);
    // Takes back the newest undo step (the newest patch and those joined to
    // it) and restores the size from before it; Redo can put it back.
    bool undo();
    // Removes every patch as one step that one Redo puts back whole.
    bool undoAll();
    // Puts back the patches of the newest undo step not redone yet (one
    // patch, or all that one Undo All took), as they were. False when there
    // is none.
    bool redo();
    [[nodiscard]] bool canRedo() const { return !redoSteps_.empty(); }

    // Inserts length bytes before the byte at address (at baseAddress +
    // size: after the last byte); everything from address on moves up by
    // length. Only a file's buffer can grow or shrink this way: elsewhere,
    // and for an address outside the data, false with the reason in
    // lastError(). joinsPrevious as for addPatch. Undo takes it back.
    bool insertBytes(Address address, Size length, const Byte* bytes, bool joinsPrevious = false);
    bool insertBytes(Address address, std::vector<Byte>&& bytes, bool joinsPrevious = false);
    // Deletes the length bytes at address; everything after them moves down.
    // False, with the reason in lastError(), as for insertBytes and for a
    // range that passes the end of the data.
    bool deleteBytes(Address address, Size length, bool joinsPrevious = false);
    // Combines the length bytes at address with pattern (patternLength
    // bytes, repeated from address on) by XOR or AND, as a lens over the
    // pieces beneath (piece_lens.h): it keeps only the pattern however long
    // the range, reads the bytes beneath (their patches included) through
    // it, and Undo takes it back at once. Past the end of the data the range
    // reads as zeros: the data grows there by the pattern (XOR) or zeros
    // (AND), in the same undo step. Only a buffer that can grow or shrink
    // is laid out in pieces: elsewhere, and for a range that starts outside
    // the data, false with the reason in lastError() (combine a copy of the
    // bytes then). joinsPrevious as for addPatch.
    bool transformBytes(Address address, Size length, LensOperation operation, const Byte* pattern,
                        Size patternLength, bool joinsPrevious = false);
    // Why this buffer cannot insert or delete bytes; empty when it can.
    [[nodiscard]] std::string whyLayoutIsFixed() const;
    // True once bytes were inserted or deleted (and not all taken back):
    // addresses no longer match the source's offsets.
    [[nodiscard]] bool layoutMoved() const { return shiftingEdits_ > 0; }
    // True once the buffer is laid out in pieces: bytes moved, or were
    // combined with a pattern. The patches then lie in the layers beneath
    // the layout, and the edits are told and recorded in shown addresses
    // (see forEachEdit).
    [[nodiscard]] bool hasLayout() const { return moved_; }
    // Calls visit(edit) for the edits that make the buffer's bytes from its
    // source, oldest first, in shown addresses as they were when each was
    // made (see BufferEdit): a record of them replays to the same bytes.
    template <typename Visit> void forEachEdit(Visit visit) const;
    // Calls visit(position, sourceOffset, count, fromSource) for the stretches
    // of the shown data in order: count bytes at position (from baseAddress)
    // that are the source's bytes from sourceOffset on, as the patches
    // beneath leave them (fromSource), or bytes inserted, grown past the
    // source's end or seen through a lens (not fromSource; sourceOffset is
    // then meaningless). One stretch for a buffer without a layout.
    template <typename Visit> void forEachStretch(Visit visit) const;
    // Calls visit(position, patch, skip, count) where a patch shows in the
    // length bytes at address, in rising order, as PatchList::forEachVisible
    // does, in shown addresses whether the layout moved or not: count bytes
    // of patch from its byte skip on show at address + position. A patch
    // beneath a lens does not show as itself and is passed over.
    template <typename Visit> void forEachShownPatch(Address address, Size length, Visit visit) const;
    // Calls visit(address, length) for the shown ranges of a buffer laid out
    // in pieces whose bytes may differ from the source's at the same offset,
    // in rising order: where a patch shows, where a lens combines, and where
    // the data grew. Meaningful as offsets only while the layout has not
    // moved; a buffer without a layout has its patches() for that.
    template <typename Visit> void forEachChangedRange(Visit visit) const;
    // The newest edit as the user made it: a write (a patch), an insert, a
    // delete, an XOR or an AND of length bytes at address; nothing when
    // there is none.
    struct NewestEdit {
        EditKind kind = EditKind::Write;
        Address address = 0;
        Size length = 0;
    };
    [[nodiscard]] std::optional<NewestEdit> newestEdit() const;
    // Tells follower of every move of the addresses from now on, after the
    // followers added before it (a pane's view, then what the shell keeps),
    // until removeFollower. This is the one place that moves what others
    // hold of the buffer's addresses: each follower applies the move.
    void addFollower(LayoutFollower& follower);
    void removeFollower(const LayoutFollower& follower);

    // Commit of a file buffer: writes source + patches to path through a
    // temporary file and a rename; the saved file becomes the source. On
    // failure nothing is lost: the buffer and the target stay as they were.
    bool saveToFile(const std::string& path);
    // The two halves of saveToFile, so that the writing can run on another
    // thread: writeSavedFile only reads the buffer (it may run beside other
    // reads; no patch may be added meanwhile) and returns the saved file, or
    // nothing with the reason in error; a cancel on progress stops it with
    // the target as it was. takeSavedFile, on the buffer's own thread, makes
    // the saved file the source, or keeps error as lastError() when there is
    // none.
    // way says what to do with a target that has other names or an owner
    // the save cannot keep (see TargetWay); problem, when given, receives
    // why a save failed where the user may decide anew.
    [[nodiscard]] std::unique_ptr<FileSource> writeSavedFile(const std::string& path, std::string& error,
                                                             WorkProgress* progress = nullptr,
                                                             TargetWay way = TargetWay::Ask,
                                                             SaveProblem* problem = nullptr) const;
    bool takeSavedFile(std::unique_ptr<FileSource> saved, const std::string& path, const std::string& error);
    // Tells the patch observer that a commit is about to write the patches
    // out; a save in halves calls it before writeSavedFile.
    void announceCommit() const;
    // The bytes a save goes through: the source's and every patch's.
    [[nodiscard]] Size savedByteCount() const;
    // Commit of a process buffer: writes the patches into the process, oldest
    // first. Patches that could not be written stay; false when any failed.
    bool patchProcess();
    // The two halves of patchProcess, so that the writing can run on another
    // thread. writePatchesIntoProcess writes the patches oldest first (it
    // reads the buffer only) and tells which landed. A cancel on progress,
    // looked at after each piece of a patch (a megabyte at most), ends it:
    // the bytes the process held where the patches went are written back,
    // newest first, so the process is as it was, and nothing counts as
    // written. settleProcessCommit, on the
    // buffer's own thread, takes the written patches out of the list.
    // When the bytes a patch replaces cannot be kept in memory (a long fill)
    // the commit stops before it as a cancel would, with the reason in
    // firstError. A write that puts bytes back and fails leaves its reason
    // in rollbackError: the process then holds some of the patches.
    struct ProcessCommit {
        std::vector<bool> written; // by patch, oldest first
        std::string firstError;
        std::string rollbackError;
        bool cancelled = false;
    };
    [[nodiscard]] ProcessCommit writePatchesIntoProcess(WorkProgress* progress = nullptr) const;
    bool settleProcessCommit(const ProcessCommit& commit);

    // Writes length bytes at address straight into the source, past the
    // patches and the undo history: a value the user froze in a process.
    // False with the reason in error where the source takes no writes (a file).
    bool writeSource(Address address, Size length, const Byte* bytes, std::string& error);

    // Reads the process's mappings afresh and sets the range to them; false
    // (and nothing changes) for a buffer without mappings. The old mappings
    // are not changed: work that holds them (BufferSnapshot) reads on.
    bool refreshMemoryMap();
    // The mappings as last read, or null for a buffer without them (a file).
    [[nodiscard]] const MemoryMap* memoryMap() const;
    // The same, shared: they stay as they are for whoever holds them.
    [[nodiscard]] std::shared_ptr<const MemoryMap> sharedMemoryMap() const;
    // Where byte 0 of the source is shown: the placement of a placed file, else 0.
    [[nodiscard]] Address placement() const { return placement_; }
    // True for an ELF file placed segment by segment: it holds data only in
    // its segments, and comparing passes over the addresses between them.
    [[nodiscard]] bool placedBySegments() const { return !layout_.empty(); }

    // The file's bytes behind length bytes at address of a file buffer: a
    // run of them from fileOffset on (inFile), or a run that the file holds
    // none of (below a placement, a segment's zeros, between segments), up
    // to where that changes. Past a flat file's end lie its offsets still:
    // a save grows the file there.
    [[nodiscard]] ElfLayout::Piece filePieceAt(Address address, Size length) const;
    // Where the buffer shows file offset offset, with in run how many bytes
    // from there on follow it; nothing where a placement by segments shows
    // no such byte.
    [[nodiscard]] std::optional<Address> addressOfFileOffset(Address offset, Size& run) const;

    // Counts the changes of the shown bytes: each patch added, undone or
    // redone, and each change of the buffer as a whole (a new source, Undo
    // All, new mappings). A reader that kept the count learns from
    // changesSince what changed after it.
    [[nodiscard]] std::uint64_t changeCount() const { return changeCount_; }
    // The ranges changed since the count was since; false when they are not
    // known (the buffer changed as a whole, or too long ago): take
    // everything as changed then.
    [[nodiscard]] bool changesSince(std::uint64_t since, std::vector<ChangedRange>& ranges) const;
    // Held by a thread that reads the buffer beside the owner's thread (the
    // map) while it reads: the owner's changes of the patches and the source
    // wait for it, so no read overlaps them. Hold it for one short read at a
    // time.
    [[nodiscard]] std::shared_lock<std::shared_mutex> lockAgainstChanges() const {
        return std::shared_lock(changeLock_);
    }

    // Tells observer (null: nobody) of every change to the patches from now
    // on. The buffer's own end tells nothing: a journal outlives a program
    // that is killed or ends without the user's word.
    void setPatchObserver(PatchObserver* observer) { observer_ = observer; }

    // True while anything differs from the source: a patch, or a move of the layout.
    [[nodiscard]] bool hasPatches() const { return !patches_.empty() || moved_; }
    [[nodiscard]] const PatchList& patches() const { return patches_; }
    // The whole name, or the text after its last '/'.
    [[nodiscard]] std::string displayName(bool whole) const;

    [[nodiscard]] bool hasSource() const { return source_ != nullptr; }
    // The bytes the source holds (0 without one), wherever the layout moved them.
    [[nodiscard]] Size sourceLength() const { return source_ != nullptr ? source_->length() : 0; }
    [[nodiscard]] bool isFile() const;
    [[nodiscard]] bool isProcess() const;
    // True when the buffer reads a file that has changed on disk since it
    // was opened (or saved): its name now names another file, or the file
    // was written meanwhile. Saving then writes bytes the user has not seen.
    [[nodiscard]] bool sourceChangedOnDisk() const;
    // A file buffer's file as it was when it was opened; nothing for any
    // other buffer.
    [[nodiscard]] std::optional<FileIdentity> fileIdentity() const;
    // For an ELF file, the name of the section whose bytes lie at address
    // (".text"); empty elsewhere and for any other buffer.
    [[nodiscard]] std::string sectionAt(Address address) const;
    // True when the buffer reads a process that has ended since it was
    // opened: its reads give nothing from then on.
    [[nodiscard]] bool processEnded() const;
    // The process id of a process buffer, else -1.
    [[nodiscard]] std::int64_t processId() const;
    // The lowest address at which a read of the source stopped at an error
    // (a disk's, not the data's end) since forgetReadFailure, as an address of
    // this buffer; nothing when none has. A search that ends there ended for
    // that reason, not at the end of the data.
    [[nodiscard]] std::optional<ReadFailure> readFailure() const;
    void forgetReadFailure() const;
    // Why the last failed open, save or commit failed (the system's words).
    [[nodiscard]] const std::string& lastError() const { return lastError_; }

    // True when the byte at address differs from the source's (a patch
    // shows there, or it was inserted). run comes in as the most bytes the
    // caller's answer spans and is cut to those from address on that share
    // this one.
    [[nodiscard]] bool changedAt(Address address, Size& run) const;

    std::string name;
    Size size = 0;
    Address baseAddress = 0;

protected:
    PatchList patches_;
    // What one Undo or Undo All took: an undo's patches, oldest first, or the
    // whole list an Undo All set aside (with its maps, so that its redo
    // costs nothing) and the size the buffer had then.
    // What an XOR or AND laid: its pattern and the lenses of its pieces (one
    // for every piece it laid over plain bytes, and one for each piece it
    // stacked on an earlier lens). A deque: the pieces point into it.
    struct LaidLenses {
        std::shared_ptr<const std::vector<Byte>> pattern;
        std::deque<PieceLens> lenses;
    };
    // One edit made while the layout is moved, oldest first: it appended
    // patchCount patches to the list (in shown order, from address on) and,
    // when it changes the layout, laid laidLength bytes at position in place
    // of the run other holds (while the edit stands; once undone, other holds
    // the run it laid).
    struct MovedEdit {
        EditKind kind = EditKind::Write;
        Address address = 0;
        Size length = 0;
        bool joinsPrevious = false;
        std::size_t patchCount = 0;
        bool changesLayout = false;
        Size position = 0;
        Size laidLength = 0;
        Size removedLength = 0;
        // The bytes the edit took of the inserted bytes' layer.
        Size addedLength = 0;
        PieceTree::Run other = PieceTree::NO_RUN;
        Size sizeBefore = 0;
        Address addedTopBefore = 0;
        // An XOR or AND: the pattern as met from address on and the lenses
        // its pieces look through, kept while any copy of the edit stands.
        std::shared_ptr<const LaidLenses> lenses;
    };
    // The layout and what made it; swapped whole by Undo All and its redo.
    struct MovedState {
        bool moved = false;
        PieceTree::Run layout = PieceTree::NO_RUN; // in the buffer's tree's pool
        std::vector<MovedEdit> edits;
        // Inserted bytes lie in a layer of their own, from addedBase() on;
        // the next ones go at addedBase() + addedTop.
        Address addedTop = 0;
        // The patches made before the first move, which stay as they were.
        std::size_t patchesBefore = 0;
        std::size_t shifting = 0;
    };
    struct RedoStep {
        std::vector<Patch> patches;
        std::unique_ptr<PatchList> whole;
        Size sizeAfter = 0;
        // Edits of a moved layout that the step puts back, oldest first;
        // patches then holds their patches, in order.
        std::vector<MovedEdit> edits;
        std::unique_ptr<MovedState> wholeMoved;
        // The step beneath this one was taken by the same Undo (the patches
        // made before the first move, which it joined): its redo follows.
        bool redoesNext = false;
    };
    // The steps Undo and Undo All took, newest last. Any new patch, a commit
    // and a new source clear it.
    std::vector<RedoStep> redoSteps_;
    std::unique_ptr<DataSource> source_;
    std::string lastError_;

private:
    // readSpan of a buffer that is not a process's: its range holds data
    // throughout, every read solid.
    [[nodiscard]] SpanRead readFlat(Address address, Size length, Byte* destination) const;
    // The source's bytes at address, as the placement puts them.
    [[nodiscard]] Size readSource(Address address, Size length, Byte* destination) const;

    // Tells the observer that the list changed as a whole.
    void patchesReplaced();
    // Tells the observer that patches are about to be taken out (and may
    // be freed).
    void aboutToDropPatches() const;

    PatchObserver* observer_ = nullptr;
    std::vector<LayoutFollower*> followers_;

    // The moved layout: moved_ and the rest of MovedState, kept as members.
    bool moved_ = false;
    PieceTree pieces_;
    std::vector<MovedEdit> edits_;
    Address addedTop_ = 0;
    std::size_t patchesBeforeMove_ = 0;
    // The standing edits that moved bytes (inserts and deletes).
    std::size_t shiftingEdits_ = 0;

    // Where the inserted bytes' layer starts: half the address circle away
    // from the source's, so that no shown address of the source meets it.
    [[nodiscard]] Address addedBase() const { return placement_ + (Address{1} << 63U); }
    // Starts the moved layout over the data as it is; false without memory.
    bool startMove();
    // Ends it once its last edit was undone (the patches before it stay).
    void endMove();
    void swapMovedState(MovedState& other) noexcept;
    // Frees the runs of edits that are not in the layout.
    void freeRedoRuns(RedoStep& step);
    void clearRedoSteps();
    // The bytes of a layer (source with patches, or inserted) at address;
    // returns how many the source gave.
    Size readLayer(Address address, Size length, Byte* destination) const;
    // The shown bytes from position offset on, as a save writes them; false
    // when the source gave fewer than it held when opened.
    [[nodiscard]] bool readLensed(Size offset, Size length, Byte* destination) const;
    [[nodiscard]] SpanRead readMoved(Address address, Size length, Byte* destination) const;
    // Lays patch (in shown addresses) over a moved layout, as addPatch does;
    // without announce nobody hears of it yet (see announceMovedEdits).
    bool writeMoved(Patch patch, bool announce = true);
    // addPatches once the layout moved: all of them or none.
    bool addMovedPatches(std::vector<Patch>&& patches);
    // Records edit (in place) and notes the change.
    void recordMovedEdit(const MovedEdit& edit);
    // Records edit, tells the observer and the follower; the edit is in place.
    void finishMovedEdit(const MovedEdit& edit, const LayoutMove& move);
    // Tells the observer and the follower of the edits from firstEdit on,
    // whose patches start at firstPatch, as one step.
    void announceMovedEdits(std::size_t firstEdit, std::size_t firstPatch);
    // Lays a lens over the length bytes at address, all within the data.
    bool layLens(Address address, Size length, LensOperation operation,
                 const std::shared_ptr<const std::vector<Byte>>& pattern, bool joinsPrevious);
    // Counts edit in or out of the standing edits.
    void standing(const MovedEdit& edit, bool added);
    // Room for one more edit, so that recording it cannot fail.
    void reserveEdit();
    // Takes the newest moved edit back; it goes to step (null: it is dropped).
    void undoMovedEdit(RedoStep* step);
    // Puts edit (and its patches, from patches[next] on) back; false without memory.
    bool redoMovedEdit(MovedEdit& edit, std::vector<Patch>& patches, std::size_t& next);
    // Tells the observer of edit, whose patches start at firstPatch; later
    // edits of the same step follow (see BufferEdit::laterInStep).
    void tellEdit(const MovedEdit& edit, std::size_t firstPatch, std::size_t later) const;
    // rewriteNewestByte once the layout moved: the newest edit's one patch.
    bool rewriteNewestMovedByte(Address address, Byte byte);
    // Sets the newest patch's one byte, shown at address, and tells no one.
    void overwriteNewestByte(Address address, Byte byte);
    bool undoMoved();
    bool redoMoved();
    // Moves the marks as edits did (oldest first), or back (newest first).
    void replayMoves(const std::vector<MovedEdit>& edits, bool undoing);
    // Tells each follower of move.
    void moveMarks(const LayoutMove& move);
    // The runs of a save of a file laid flat: what shows of the patches.
    void layFlatSave(std::vector<ByteRun>& runs, std::deque<std::vector<Byte>>& turned,
                     WorkProgress* progress) const;
    // The request's stretches and the runs of a save of the moved layout.
    void layMovedSave(SaveRequest& request, std::vector<ByteRun>& runs,
                      std::deque<std::vector<Byte>>& turned) const;

    // Drops the old source and every patch and reads from source from now
    // on, with size sourceSize and name sourceName.
    void replaceSource(std::unique_ptr<DataSource> source, Size sourceSize, std::string sourceName);
    // The size once a patch of length bytes at address is laid over the
    // buffer as it is now.
    [[nodiscard]] Size sizeReaching(Address address, Size length) const;
    // Appends patch (its bytes already in place) and grows the size.
    bool appendPatch(Patch patch);

    // Records a change of [address, address + length), or of everything.
    void noteChange(Address address, Size length);
    void noteWholeChange();

    // Never changed once read; a refresh puts new ones in their place.
    std::shared_ptr<const MemoryMap> memoryMap_;
    // An ELF file's sections, read when the file is opened or saved.
    std::vector<ElfSection> sections_;
    Address placement_ = 0;
    // An ELF file's segments, for a file placed by them; else empty.
    ElfLayout layout_;
    // Places the file source at placement: by its segments when it is an
    // ELF file that has some, else flat from placement on.
    void placeFile(Address placement);

    // The recent changes, oldest first, each with the count it made.
    struct Change {
        std::uint64_t count = 0;
        ChangedRange range;
    };
    std::deque<Change> changes_;
    std::uint64_t changeCount_ = 0;
    // Changes at or below this count are not all in changes_.
    std::uint64_t forgottenUpTo_ = 0;
    mutable std::shared_mutex changeLock_;
    mutable std::mutex searchMemoMutex_;
    mutable std::unique_ptr<SearchMemo> searchMemo_;
};

template <typename Visit> void EditBuffer::forEachEdit(Visit visit) const {
    const std::size_t before = moved_ ? patchesBeforeMove_ : patches_.count();
    for (std::size_t index = 0; index < before; ++index) {
        const Patch& patch = patches_[index];
        visit(BufferEdit{EditKind::Write, patch.address, patch.length, patch.joinsPrevious, &patch});
    }
    if (!moved_) {
        return;
    }
    std::size_t index = before;
    for (const MovedEdit& edit : edits_) {
        if (edit.kind == EditKind::Delete) {
            visit(BufferEdit{EditKind::Delete, edit.address, edit.length, edit.joinsPrevious, nullptr});
        }
        if (edit.lenses != nullptr) {
            visit(BufferEdit{edit.kind, edit.address, edit.length, edit.joinsPrevious, nullptr, 0,
                             edit.lenses->pattern.get()});
        }
        Address address = edit.address;
        for (std::size_t part = 0; part < edit.patchCount; ++part, ++index) {
            const Patch& patch = patches_[index];
            visit(
                BufferEdit{edit.kind, address, patch.length, part == 0 ? edit.joinsPrevious : true, &patch});
            address += patch.length;
        }
    }
}

template <typename Visit>
void EditBuffer::forEachShownPatch(Address address, Size length, Visit visit) const {
    if (!moved_) {
        patches_.forEachVisible(address, length, visit);
        return;
    }
    if (address < baseAddress || address - baseAddress >= size) {
        return;
    }
    const Size from = address - baseAddress;
    bool going = true;
    pieces_.forEachSeen(from, std::min(length, size - from),
                        [&](Size position, Address start, Size count, const PieceLens* lens, Size) {
                            if (lens != nullptr) {
                                return true;
                            }
                            patches_.forEachVisible(
                                start, count, [&](Size at, const Patch& patch, Size skip, Size shown) {
                                    going = visit(position - from + at, patch, skip, shown);
                                    return going;
                                });
                            return going;
                        });
}

template <typename Visit> void EditBuffer::forEachStretch(Visit visit) const {
    const Size sourceLength = source_ != nullptr ? source_->length() : 0;
    const auto visitLayer = [&](Size position, Address start, Size count) {
        // The part within the source, then the part past its end.
        const Address offset = start - placement_;
        Size inSource = 0;
        if (start >= placement_ && offset < sourceLength) {
            inSource = std::min(count, sourceLength - offset);
            visit(position, offset, inSource, true);
        }
        if (inSource < count) {
            visit(position + inSource, Address{0}, count - inSource, false);
        }
        return true;
    };
    if (!moved_) {
        if (size > 0) {
            visitLayer(0, baseAddress, size);
        }
        return;
    }
    pieces_.forEachSeen(0, size, [&](Size position, Address start, Size count, const PieceLens* lens, Size) {
        if (lens != nullptr) {
            visit(position, Address{0}, count, false);
            return true;
        }
        return visitLayer(position, start, count);
    });
}

template <typename Visit> void EditBuffer::forEachChangedRange(Visit visit) const {
    if (!moved_) {
        return;
    }
    const Size sourceLength = source_ != nullptr ? source_->length() : 0;
    pieces_.forEachSeen(0, size, [&](Size position, Address start, Size count, const PieceLens* lens, Size) {
        // Of the source's bytes only the patched ones changed; combined,
        // inserted and grown bytes did as a whole.
        const Address offset = start - placement_;
        Size inSource = 0;
        if (lens == nullptr && start >= placement_ && offset < sourceLength) {
            inSource = std::min(count, sourceLength - offset);
            patches_.forEachVisible(start, inSource, [&](Size at, const Patch&, Size, Size shown) {
                visit(baseAddress + position + at, shown);
                return true;
            });
        }
        if (inSource < count) {
            visit(baseAddress + position + inSource, count - inSource);
        }
        return true;
    });
}

} // namespace tav
