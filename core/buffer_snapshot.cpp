/*
 * Copies the buffer's range, shares ownership of its mappings and points to the buffer without
 * owning it.
 */
#include "core/buffer_snapshot.h"

#include "core/edit_buffer.h"

namespace tav {

BufferSnapshot::BufferSnapshot(const EditBuffer& buffer)
    : buffer_(&buffer), mappings_(buffer.sharedMemoryMap()), baseAddress_(buffer.baseAddress),
      size_(buffer.size), placedBySegments_(buffer.placedBySegments()) {}

} // namespace tav
