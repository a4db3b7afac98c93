#pragma once
// What a buffer tells about changes to its patches as they happen, so that
// a record of them (the crash journal) can follow without reaching into the
// buffer. Every call comes after the change, on the thread that made it.

#include "core/patch_list.h"

#include <cstddef>
#include <vector>

namespace tav {

class EditBuffer;

// One edit of a buffer laid out in pieces (bytes were inserted, deleted or
// combined with a pattern since its source was opened), in the buffer's
// shown addresses: length bytes written or inserted at address (patch holds
// them, or a pattern that repeats over them), deleted there (no patch), or
// combined by XOR or AND with pattern, repeated from address on (no patch).
// Replayed in order through addPatch, insertBytes, deleteBytes and
// transformBytes, the edits make the same bytes.
enum class EditKind { Write, Insert, Delete, Xor, And };
struct BufferEdit {
    EditKind kind = EditKind::Write;
    Address address = 0;
    Size length = 0;
    bool joinsPrevious = false;
    const Patch* patch = nullptr;
    // How many edits the buffer tells of right after this one, all made in
    // the same step (a redo of several): a record that starts afresh with
    // every edit the buffer has may pass over them.
    std::size_t laterInStep = 0;
    const std::vector<Byte>* pattern = nullptr;
};

class PatchObserver {
public:
    virtual ~PatchObserver() = default;

    // patch is now the newest (a new edit, or one a redo put back).
    virtual void patchAdded(const EditBuffer& buffer, const Patch& patch) = 0;
    // The newest patch's bytes changed in place (the second digit of a
    // typed byte); it is still the newest, of the same place and length.
    virtual void newestPatchRewritten(const EditBuffer& buffer, const Patch& patch) = 0;
    // One undo step was taken back.
    virtual void patchUndone(const EditBuffer& buffer) = 0;
    // The list changed as a whole (Undo All, a new source, a save, a
    // commit); buffer.patches() says what is left.
    virtual void patchesReplaced(const EditBuffer& buffer) = 0;
    // An edit of a buffer whose layout moved: it comes in place of
    // patchAdded, each edit as it was made or redone.
    virtual void editAdded(const EditBuffer& buffer, const BufferEdit& edit) {
        static_cast<void>(buffer);
        static_cast<void>(edit);
    }
    // The newest edit's byte changed in place (the second digit of a byte
    // typed into a buffer whose layout moved); edit is it as it is now.
    virtual void newestEditRewritten(const EditBuffer& buffer, const BufferEdit& edit) {
        static_cast<void>(buffer);
        static_cast<void>(edit);
    }
    // A commit is about to write the patches somewhere.
    virtual void aboutToCommit(const EditBuffer& buffer) = 0;
    // Patches are about to be taken out of the list and may be freed (an
    // undo, Undo All, a new source, a commit that took them): a record that
    // still reads their bytes on another thread must be done with them.
    // Unlike the others this comes before the change.
    virtual void aboutToDropPatches(const EditBuffer& buffer) { static_cast<void>(buffer); }
};

} // namespace tav
