#pragma once
// The memory of a running process, reached through /proc/PID/mem.
//
// Opening needs the kernel's consent (same user under the ptrace rules, or
// root); a refusal is a failed open with the kernel's reason. The memory is
// opened for writing when the kernel allows it, else read-only (writes then
// fail). Reads go through process_vm_readv first and continue with a forced
// read of /proc/PID/mem, which also reaches pages mapped without read
// permission, as a debugger does. A process that has exited reads as no
// data and cannot be written.

#include "source/data_source.h"
#include "source/descriptor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class ProcessSource final : public DataSource {
public:
    [[nodiscard]] static std::unique_ptr<ProcessSource> open(std::int64_t processId, std::string& error);

    ProcessSource(const ProcessSource&) = delete;
    ProcessSource& operator=(const ProcessSource&) = delete;

    [[nodiscard]] SourceKind kind() const override { return SourceKind::Process; }
    [[nodiscard]] Size read(Address address, Size length, Byte* destination) const override;
    bool write(Address address, Size length, const Byte* bytes, std::string& error) override;
    // /proc/PID/maps as it is now. A readable mapping whose first byte this
    // process cannot read is not searched. False when the process is gone
    // or its maps cannot be read.
    [[nodiscard]] bool readMemoryMap(MemoryMap& map) const override;

    [[nodiscard]] std::int64_t processId() const { return processId_; }
    [[nodiscard]] bool writable() const { return writable_; }
    // True once the process has ended (known through its pidfd; where the
    // kernel has none, never).
    [[nodiscard]] bool hasExited() const;

private:
    ProcessSource(std::int64_t processId, Descriptor memory, Descriptor processHandle, bool writable)
        : processId_(processId), memory_(std::move(memory)), processHandle_(std::move(processHandle)),
          writable_(writable) {}

    std::int64_t processId_;
    Descriptor memory_;        // /proc/PID/mem
    Descriptor processHandle_; // a pidfd; none where the kernel has none
    bool writable_;
};

} // namespace tav
