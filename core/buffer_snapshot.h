#pragma once
// What long work on another thread reads of a buffer, fixed on the window's
// thread when the work is prepared: the range and the mappings as they were
// then. A map refresh meanwhile (Go to re-reads a process's mappings) gives
// the buffer new mappings and leaves these as they are; the snapshot keeps
// them alive until it goes. The bytes come through the buffer's read, over
// patches and a source that no command may change while work runs
// (runsBesideWork names those that may run).

#include "source/memory_map.h"
#include "source/types.h"

#include <memory>

namespace tav {

class EditBuffer;

class BufferSnapshot {
public:
    explicit BufferSnapshot(const EditBuffer& buffer);

    [[nodiscard]] const EditBuffer& buffer() const { return *buffer_; }
    // The mappings as they were, or null for a buffer without them (a file).
    [[nodiscard]] const MemoryMap* memoryMap() const { return mappings_.get(); }
    [[nodiscard]] Address baseAddress() const { return baseAddress_; }
    [[nodiscard]] Size size() const { return size_; }
    // An ELF file placed by its segments: compared only where it holds data.
    [[nodiscard]] bool placedBySegments() const { return placedBySegments_; }

private:
    const EditBuffer* buffer_;
    std::shared_ptr<const MemoryMap> mappings_;
    Address baseAddress_ = 0;
    Size size_ = 0;
    bool placedBySegments_ = false;
};

} // namespace tav
