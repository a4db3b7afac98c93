#pragma once
// Sources that fail as real ones do but cannot be made to on demand.
//
// FailingSource: a file whose disk fails part way: reads of the bytes from failAt on stop
// there with the error, as a pread on a bad sector does, and the failure is
// noted as a file source notes it. No real disk fails on demand.

#include "source/data_source.h"

#include <algorithm>
#include <cstring>
#include <string>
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

// A process whose memory takes writeCount writes and refuses every one after
// them, as a process does whose mapping went away meanwhile.
class ShrinkingProcessSource final : public DataSource {
public:
    ShrinkingProcessSource(std::vector<Byte> bytes, int writeCount)
        : bytes_(std::move(bytes)), writesLeft_(writeCount) {}

    [[nodiscard]] SourceKind kind() const override { return SourceKind::Process; }
    [[nodiscard]] Size read(Address address, Size length, Byte* destination) const override {
        const Size count = address >= bytes_.size() ? 0 : std::min<Size>(length, bytes_.size() - address);
        std::memcpy(destination, bytes_.data() + address, count);
        return count;
    }
    bool write(Address address, Size length, const Byte* bytes, std::string& error) override {
        if (writesLeft_ == 0 || address + length > bytes_.size()) {
            error = "Input/output error";
            return false;
        }
        --writesLeft_;
        std::memcpy(bytes_.data() + address, bytes, length);
        return true;
    }

private:
    std::vector<Byte> bytes_;
    int writesLeft_;
};

} // namespace tav::test
