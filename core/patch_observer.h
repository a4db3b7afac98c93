#pragma once
// What a buffer tells about changes to its patches as they happen, so that
// a record of them (the crash journal) can follow without reaching into the
// buffer. Every call comes after the change, on the thread that made it.

#include "core/patch_list.h"

namespace tav {

class EditBuffer;

class PatchObserver {
public:
    virtual ~PatchObserver() = default;

    // patch is now the newest (a new edit, or one a redo put back).
    virtual void patchAdded(const EditBuffer& buffer, const Patch& patch) = 0;
    // One undo step was taken back.
    virtual void patchUndone(const EditBuffer& buffer) = 0;
    // The list changed as a whole (Undo All, a new source, a save, a
    // commit); buffer.patches() says what is left.
    virtual void patchesReplaced(const EditBuffer& buffer) = 0;
    // A commit is about to write the patches somewhere.
    virtual void aboutToCommit(const EditBuffer& buffer) = 0;
    // Patches are about to be taken out of the list and may be freed (an
    // undo, Undo All, a new source, a commit that took them): a record that
    // still reads their bytes on another thread must be done with them.
    // Unlike the others this comes before the change.
    virtual void aboutToDropPatches(const EditBuffer& buffer) { static_cast<void>(buffer); }
};

} // namespace tav
