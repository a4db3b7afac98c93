#pragma once
// Where a buffer's bytes come from: a file or a process's memory. The buffer
// reads through this interface only, so a test can stand a fake in for both.

#include "source/memory_map.h"
#include "source/read_failure.h"
#include "source/types.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tav {

enum class SourceKind { File, Process };

class DataSource {
public:
    virtual ~DataSource() = default;

    [[nodiscard]] virtual SourceKind kind() const = 0;

    // Copies up to length bytes at address into destination and returns how
    // many leading bytes it could read. It stops at the first byte it cannot
    // read (the end of a file, an unmapped page); past that point destination
    // is not written. Never fails otherwise: an unreadable source gives 0.
    [[nodiscard]] virtual Size read(Address address, Size length, Byte* destination) const = 0;

    // The lowest address at which a read stopped at an error (a disk's, not
    // the end of a file) since the last forgetReadFailure, with the error;
    // nothing when none has. A process's gaps are no failures: the default
    // notes none.
    [[nodiscard]] virtual std::optional<ReadFailure> readFailure() const { return std::nullopt; }
    virtual void forgetReadFailure() const {}

    // The bytes [address, address + length) where they can be looked at in
    // place, without a copy (a file's mapping), or null: read them then.
    // What a view shows holds only while viewsCut() stays false; once it is
    // true the source gives no more views. With mapNow the view's pages are
    // mapped in before it returns, for a reader that does that on a thread
    // of its own while another works on the bytes before.
    [[nodiscard]] virtual const Byte* view(Address /*address*/, Size /*length*/, bool /*mapNow*/) const {
        return nullptr;
    }
    // True once the source lost bytes under a view (a file cut short while
    // it was looked at); the lowest such address is its read failure.
    [[nodiscard]] virtual bool viewsCut() const { return false; }
    // Says that a view of [address, address + length) is done with, for a
    // pass through many bytes that looks at each once: a mapping drops
    // their pages from this process (the page cache keeps them; a later look
    // maps them again). Dropping them as the pass goes costs what unmapping
    // a gigabyte at its end would, but on the pass's own thread beside the
    // reader's, instead of after it.
    virtual void doneViewing(Address /*address*/, Size /*length*/) const {}

    // Writes length bytes at address into the source. False when any byte
    // could not be written, with the system's reason in error. The default
    // refuses: a file source is read-only.
    virtual bool write(Address address, Size length, const Byte* bytes, std::string& error);

    // The number of bytes the source covers from address 0 when it was
    // opened (a file's length); 0 when it has no fixed length.
    [[nodiscard]] virtual Size length() const { return 0; }

    // The mappings of the address space as they are now, read afresh; false
    // for a source without mappings (a file is one stretch of bytes).
    [[nodiscard]] virtual bool readMemoryMap(MemoryMap& map) const;
};

} // namespace tav
