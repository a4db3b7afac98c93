#pragma once
// What a structure is read from: the bytes of a buffer, by address.

#include "source/types.h"

namespace tav {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    [[nodiscard]] virtual Size size() const = 0;
    // Copies up to length bytes from address and returns how many there were.
    [[nodiscard]] virtual Size read(Address address, Size length, Byte* destination) const = 0;
};

} // namespace tav
