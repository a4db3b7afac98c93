#pragma once
// A file whose disk fails part way: reads of the bytes from failAt on stop
// there with the error, as a pread on a bad sector does, and the failure is
// noted as a file source notes it. No real disk fails on demand.

#include "source/data_source.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tav::test {

class FailingSource final : public DataSource {
public:
    FailingSource(std::vector<Byte> bytes, Address failAt, int error)
        : bytes_(std::move(bytes)), failAt_(failAt), error_(error) {}

    [[nodiscard]] SourceKind kind() const override { return SourceKind::File; }
    [[nodiscard]] Size read(Address address, Size length, Byte* destination) const override {
        const Size readable = std::min<Size>(bytes_.size(), failAt_);
        const Size count = address >= readable ? 0 : std::min<Size>(length, readable - address);
        std::memcpy(destination, bytes_.data() + address, count);
        if (count < length && address + count < bytes_.size()) {
            failures_.note(address + count, error_);
        }
        return count;
    }
    [[nodiscard]] Size length() const override { return bytes_.size(); }
    [[nodiscard]] std::optional<ReadFailure> readFailure() const override { return failures_.first(); }
    void forgetReadFailure() const override { failures_.forget(); }

private:
    std::vector<Byte> bytes_;
    Address failAt_;
    int error_;
    ReadFailureLog failures_;
};

} // namespace tav::test
