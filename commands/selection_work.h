#pragma once
// The long parts of the commands over a selection, run as long work (see
// long_work.h): reading it (Copy), combining it with a pattern (XOR, AND)
// and taking a copy of the clipboard (Paste). Fill and Write need none: a
// fill keeps its pattern only. Each allocates what
// it fills, goes SELECTION_WORK_STEP bytes at a time, and stops when its
// progress is cancelled; none changes a buffer.

#include "core/edit_buffer.h"
#include "input/input_parser.h"
#include "source/work_progress.h"

#include <optional>
#include <vector>

namespace tav {

// The bytes gone through between two looks at the progress.
inline constexpr Size SELECTION_WORK_STEP = Size{1} << 20;

enum class PatternOperation { Xor, And };

// The bytes of a step's result, or none when they could not be allocated
// (more than the machine's memory). Meaningful only when the step finished.
using WorkBytes = std::optional<std::vector<Byte>>;

// length bytes for a patch at start: the shown bytes combined with the
// pattern, repeated from start on (past the end of the data they count as
// zeros: XOR gives the pattern there and AND zeros). False when cancelled.
bool combineWithPattern(const EditBuffer& buffer, Address start, Size length, PatternOperation operation,
                        const InputPattern& pattern, WorkProgress& progress, WorkBytes& result);

// The shown bytes from start on, up to length of them: fewer when the data
// ends first. False when cancelled.
bool readShownBytes(const EditBuffer& buffer, Address start, Size length, WorkProgress& progress,
                    WorkBytes& result);

// A copy of bytes. False when cancelled.
bool copyBytes(const std::vector<Byte>& bytes, WorkProgress& progress, WorkBytes& result);

} // namespace tav
