#pragma once
// The two searches of Find previous: the nearest occurrence of a pattern that
// begins before an address, and the nearest address before it at which two
// buffers differ. They walk the edited view backward from that address down
// to the buffer's base, a chunk at a time through EditBuffer::read, and end
// with NOT_FOUND at the base. Neither changes a buffer. Bytes a read does not
// reach (past the data's end, or past a gap in a process's memory that cuts
// a chunk short) hold no data: no occurrence lies in them, and they differ
// from bytes the other buffer has there. Given a progress, each adds the
// bytes of every chunk it has gone through and ends with NOT_FOUND as soon
// as the progress is cancelled.

#include "input/search_pattern.h"
#include "source/types.h"
#include "source/work_progress.h"

namespace tav {

class EditBuffer;

// Each backward step reads this many bytes before the last one's start.
inline constexpr Size BACKWARD_CHUNK_SIZE = 0x4000;

// The address of the first byte of the rightmost occurrence of
// pattern[0, length) that begins at or above the buffer's base and before
// before, wholly in the data (it may reach past before). NOT_FOUND when
// there is none and for an empty pattern.
[[nodiscard]] Address findPatternBefore(const EditBuffer& buffer, Address before, const Byte* pattern,
                                        Size length, WorkProgress* progress = nullptr);

// The highest address below before, and at or above the lower of the two
// bases, at which upper and lower differ: their bytes differ, or one of them
// has data there and the other has not. NOT_FOUND when there is none.
[[nodiscard]] Address findDifferenceBefore(const EditBuffer& upper, const EditBuffer& lower, Address before,
                                           WorkProgress* progress = nullptr);

// The same two searches going down to lowest (at or above it) in place of the
// buffers' base: they let a caller walk a process's mappings one by one.
[[nodiscard]] Address findPatternBeforeDownTo(const EditBuffer& buffer, Address before, Address lowest,
                                              const Byte* pattern, Size length,
                                              WorkProgress* progress = nullptr);
// Both pattern searches for a pattern whose bits may be wild.
[[nodiscard]] Address findPatternBefore(const EditBuffer& buffer, Address before,
                                        const SearchPattern& pattern, WorkProgress* progress = nullptr);
[[nodiscard]] Address findPatternBeforeDownTo(const EditBuffer& buffer, Address before, Address lowest,
                                              const SearchPattern& pattern, WorkProgress* progress = nullptr);
[[nodiscard]] Address findDifferenceBeforeDownTo(const EditBuffer& upper, const EditBuffer& lower,
                                                 Address before, Address lowest,
                                                 WorkProgress* progress = nullptr);

} // namespace tav
