#pragma once
// A source over bytes held in memory: the third kind of source the shared
// source tests hold to the same promises as a file and a process, and a
// buffer's source where a test needs no file.

#include "source/data_source.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tav::test {

class MemorySource final : public DataSource {
public:
    // As kind Process it stands for memory with nothing mapped past bytes:
    // a buffer over it has no data where no patch lies.
    explicit MemorySource(std::vector<Byte> bytes, SourceKind kind = SourceKind::File)
        : bytes_(std::move(bytes)), kind_(kind) {}

    [[nodiscard]] SourceKind kind() const override { return kind_; }
    [[nodiscard]] Size read(Address address, Size length, Byte* destination) const override {
        if (address >= bytes_.size()) {
            return 0;
        }
        const Size count = std::min<Size>(length, bytes_.size() - address);
        std::memcpy(destination, bytes_.data() + address, count);
        return count;
    }
    [[nodiscard]] Size length() const override { return bytes_.size(); }

private:
    std::vector<Byte> bytes_;
    SourceKind kind_;
};

} // namespace tav::test
