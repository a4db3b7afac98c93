#pragma once
// The stretches of a buffer that its patches cover, merged: what a patch file
// has to carry so that, laid over the source, it gives the patched bytes.

#include "source/address_range.h"
#include "source/types.h"

#include <vector>

namespace tav {

class EditBuffer;
class PatchList;

// A range of a file's offsets and the address its first byte is shown at:
// a patch file carries offsets, the buffer is read at the addresses.
struct OffsetRange {
    Address address = 0; // the file offset
    Size length = 0;
    Address shown = 0;
};

// Every byte that some patch covers, in address order; patches that overlap
// or touch become one range. A patch that runs past the top address goes on
// at 0, as the buffer reads it.
[[nodiscard]] std::vector<AddressRange> patchedRanges(const PatchList& patches);
// Every byte of buffer that may differ from its source at the same offset,
// in address order, touching ranges merged: its patches' bytes or, laid out
// in pieces (bytes combined with a pattern, or grown), the bytes the layout
// changed. Meaningless for a buffer whose bytes moved.
[[nodiscard]] std::vector<AddressRange> changedRanges(const EditBuffer& buffer);

} // namespace tav
