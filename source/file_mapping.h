#pragma once
// A regular file mapped into memory read-only, so that a search can look at
// the bytes the page cache holds where they lie instead of copying them out
// first (the copy was most of a search's time).
//
// A file cut short while it is mapped would end the program at the first
// look past its new end: the kernel answers it with SIGBUS. The guard here
// takes that signal for the pages of its mappings, puts zero pages in place
// of everything from the lost page to the mapping's end, so the look that
// touched them goes on harmlessly, and notes where it happened. What was seen
// is right only while cut() stays false: a reader asks after each look and
// throws away what it saw once the file has been cut. A disk's read error
// under a mapping arrives the same way and is taken the same way. A SIGBUS
// elsewhere goes to whatever handled it before, or ends the program as it
// would have.

#include "source/types.h"

#include <memory>
#include <optional>

namespace tav {

class FileMapping {
public:
    // Maps the first length bytes of the file open as descriptor; nothing
    // when the system refuses (no address space left, a file that cannot be
    // mapped) or when too many mappings are guarded already.
    [[nodiscard]] static std::unique_ptr<FileMapping> map(int descriptor, Size length);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    [[nodiscard]] const Byte* bytes() const { return bytes_; }
    [[nodiscard]] Size length() const { return length_; }

    // True once a look met a page the file no longer holds.
    [[nodiscard]] bool cut() const;
    // The offset of the lowest such page, or nothing.
    [[nodiscard]] std::optional<Size> cutAt() const;

    // Maps the pages of [offset, offset + length) into this process now
    // (reading what the page cache lacks), so that looks at them meet no
    // page fault; false when some lie past the file's end by now.
    [[nodiscard]] bool mapIn(Size offset, Size length) const;
    // Takes the whole pages of [offset, offset + length) out of this
    // process's page tables, which is all that unmapping them costs; the
    // mapping stays, and a look there later maps them in again from the
    // page cache (or, past a cut, the zero pages).
    void drop(Size offset, Size length) const;

private:
    FileMapping(const Byte* bytes, Size length, int slot) : bytes_(bytes), length_(length), slot_(slot) {}

    const Byte* bytes_;
    Size length_;
    int slot_; // in the guard's table
};

} // namespace tav
