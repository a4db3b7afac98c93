#pragma once
// A buffer as the bytes a structure is read from: offset 0 is the buffer's
// base address (a placed file's placement, a process's lowest mapping) and
// the patches are read through, so a structure shows the data as edited.

#include "core/edit_buffer.h"
#include "structure/byte_source.h"

namespace tav {

class BufferBytes final : public ByteSource {
public:
    explicit BufferBytes(const EditBuffer& buffer) : buffer_(buffer) {}
    [[nodiscard]] Size size() const override { return buffer_.size; }
    [[nodiscard]] Size read(Address offset, Size length, Byte* destination) const override {
        if (offset >= buffer_.size) {
            return 0;
        }
        return buffer_.read(buffer_.baseAddress + offset, std::min(length, buffer_.size - offset),
                            destination);
    }

private:
    const EditBuffer& buffer_;
};

} // namespace tav
