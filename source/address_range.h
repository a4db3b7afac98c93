#pragma once
// A stretch of addresses, half-open: the length bytes from address on,
// address included and address + length not. An empty range still has an
// address (where a search or a move stands), so two empty ranges at
// different addresses differ.
//
// A range never passes the top of the address space, but it may reach it:
// the bytes from 0xFFFFFFFFFFFFF000 to the last address are one range of
// 0x1000 bytes whose end, 2^64, wraps round to 0 in an Address. The queries
// below therefore measure from the range's address (inside - address < length) and never
// compare ends, so such a range answers as any other.

#include "source/types.h"

#include <algorithm>

namespace tav {

struct AddressRange {
    Address address = 0;
    Size length = 0;

    // The bytes from start up to end, end excluded; nothing (at start) when
    // end does not lie above start.
    [[nodiscard]] static constexpr AddressRange between(Address start, Address end) {
        return {start, end > start ? end - start : 0};
    }

    // One past the last byte: 0 for a range that reaches the top of the
    // address space (see above).
    [[nodiscard]] constexpr Address end() const { return address + length; }
    [[nodiscard]] constexpr bool empty() const { return length == 0; }

    [[nodiscard]] constexpr bool contains(Address inside) const { return inside - address < length; }
    // Whether every byte of other lies in this range; an empty other lies in
    // every range that holds or ends at its address.
    [[nodiscard]] constexpr bool contains(const AddressRange& other) const {
        const Size offset = other.address - address;
        return other.address >= address && offset <= length && other.length <= length - offset;
    }

    // The bytes both ranges hold; empty (at the higher address) when they
    // share none.
    [[nodiscard]] constexpr AddressRange intersection(const AddressRange& other) const {
        const Address first = std::max(address, other.address);
        if (!contains(first) || !other.contains(first)) {
            return {first, 0};
        }
        return {first, std::min(length - (first - address), other.length - (first - other.address))};
    }

    friend constexpr bool operator==(const AddressRange&, const AddressRange&) = default;
};

} // namespace tav
