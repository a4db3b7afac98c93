#pragma once
// How the addresses of a buffer move when bytes are inserted or deleted:
// at address, removed bytes went and inserted bytes came. Everything that
// holds an address of the buffer (the selection, bookmarks, found matches,
// marked differences) follows a move by these rules: an address before the
// move's address stays; one after the removed bytes moves by the
// difference; one inside them lands on the move's address.

#include "core/selection.h"
#include "source/address_range.h"
#include "source/types.h"

namespace tav {

class EditBuffer;

struct LayoutMove {
    Address address = 0;
    Size removed = 0;
    Size inserted = 0;

    // The move that takes this one back (an undo of it).
    [[nodiscard]] constexpr LayoutMove reversed() const { return {address, inserted, removed}; }

    // Where the byte at place shows after the move; a byte that was removed
    // gives the move's address. An insert at place itself moves it on.
    [[nodiscard]] constexpr Address moved(Address place) const {
        if (place < address) {
            return place;
        }
        if (place - address < removed) {
            return address;
        }
        return place - removed + inserted;
    }

    // The bytes [first, first + length) after the move: first as moved
    // would move it; the length grows by bytes inserted inside the range
    // (not at its first byte) and shrinks by those removed from it. A range
    // removed whole keeps no byte: length 0 at the move's address.
    [[nodiscard]] constexpr AddressRange movedRange(Address first, Size length) const {
        const Address end = first + length; // past the last byte
        const Address newFirst = moved(first);
        Address newEnd = 0;
        if (end <= address) {
            newEnd = end;
        } else if (end - address <= removed) {
            newEnd = address;
        } else {
            newEnd = end - removed + inserted;
        }
        return {newFirst, newEnd > newFirst ? newEnd - newFirst : 0};
    }

    // The selection after the move; one whose bytes were all removed
    // becomes the one byte at the move's address.
    [[nodiscard]] constexpr Selection movedSelection(const Selection& selection) const {
        if (selection.length() == 0) {
            return Selection::between(moved(selection.start()), moved(selection.end()));
        }
        const AddressRange range = movedRange(selection.start(), selection.length());
        return Selection::of(range.address, range.length);
    }
};

// Told of every move of a buffer's addresses after it happened (an insert,
// a delete, or an undo or redo of one), so that the addresses kept outside
// the buffer follow it: each view of the buffer, and what the shell keeps
// (see EditBuffer::addFollower).
class LayoutFollower {
public:
    virtual ~LayoutFollower() = default;
    virtual void bytesMoved(const EditBuffer& buffer, const LayoutMove& move) = 0;
};

} // namespace tav
