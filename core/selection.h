#pragma once
// The selected bytes of a buffer: from start to end, both included. While a
// drag runs backwards the end may lie below the start for a moment; such a
// selection holds no byte, and its length is 0 rather than a number that
// wrapped round 2^64.

#include "source/types.h"

namespace tav {

class Selection {
public:
    // The one byte at address 0.
    constexpr Selection() = default;

    // length bytes from address; a length of 0 selects the one byte at
    // address. An end that would pass the top of the address space stops at
    // its last byte.
    [[nodiscard]] static constexpr Selection of(Address address, Size length) {
        const Size last = length == 0 ? 0 : length - 1;
        const Address end = last > ~Address{0} - address ? ~Address{0} : address + last;
        return between(address, end);
    }

    // start and end exactly as given, end included; an end below the start
    // selects nothing.
    [[nodiscard]] static constexpr Selection between(Address start, Address end) {
        Selection selection;
        selection.start_ = start;
        selection.end_ = end;
        return selection;
    }

    [[nodiscard]] constexpr Address start() const { return start_; }
    [[nodiscard]] constexpr Address end() const { return end_; }

    // The count of selected bytes: 0 when the end lies below the start. The
    // whole address space holds 2^64 bytes, one more than a Size holds: it
    // counts as the largest Size.
    [[nodiscard]] constexpr Size length() const {
        if (end_ < start_) {
            return 0;
        }
        const Size span = end_ - start_;
        return span == ~Size{0} ? span : span + 1;
    }

    [[nodiscard]] constexpr bool contains(Address address) const {
        return start_ <= address && address <= end_;
    }

    friend constexpr bool operator==(const Selection&, const Selection&) = default;

private:
    Address start_ = 0;
    Address end_ = 0;
};

} // namespace tav
