#include "source/process_source.h"

#include "source/address_text.h"
#include "source/descriptor_io.h"
#include "source/proc_file.h"
#include "source/proc_text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tav {
namespace {

Descriptor openProcessHandle(std::int64_t processId) {
#ifdef SYS_pidfd_open
    const long handle = ::syscall(SYS_pidfd_open, static_cast<pid_t>(processId), 0);
    return Descriptor(handle < 0 ? -1 : static_cast<int>(handle));
#else
    (void)processId;
    return Descriptor();
#endif
}

} // namespace

std::unique_ptr<ProcessSource> ProcessSource::open(std::int64_t processId, std::string& error) {
    if (processId <= 0 || processId > std::numeric_limits<pid_t>::max()) {
        error = std::strerror(ESRCH);
        return nullptr;
    }
    const std::string path = "/proc/" + std::to_string(processId) + "/mem";
    bool writable = true;
    Descriptor memory(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!memory.valid() && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        writable = false;
        memory = Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    }
    if (!memory.valid()) {
        // No /proc entry: nothing runs under that id any more.
        error = errno == ENOENT || errno == ESRCH
                    ? "Process " + std::to_string(processId) + " has exited (no process runs with that id)"
                    : std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<ProcessSource>(
        new ProcessSource(processId, std::move(memory), openProcessHandle(processId), writable));
}

bool ProcessSource::hasExited() const {
    // The memory descriptor stays bound to the address space it was opened
    // on, but process_vm_readv goes by number: once the process is gone its
    // number may belong to another one, which must not be read.
    if (!processHandle_.valid()) {
        return false;
    }
    pollfd waiting{processHandle_.get(), POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0;
}

Size ProcessSource::read(Address address, Size length, Byte* destination) const {
    if (address > LARGEST_OFFSET) {
        return 0;
    }
    length = std::min(length, LARGEST_OFFSET - address);
    if (length == 0 || hasExited()) {
        return 0;
    }
    Size count = 0;
    const Size first = std::min(length, LARGEST_TRANSFER);
    iovec local{destination, first};
    iovec remote{reinterpret_cast<void*>(address), first};
    const ssize_t got = ::process_vm_readv(static_cast<pid_t>(processId_), &local, 1, &remote, 1, 0);
    if (got > 0) {
        count = static_cast<Size>(got);
    }
    // Continue where it stopped: the forced access of /proc/PID/mem reaches
    // pages without read permission and ends at the first byte that cannot
    // be had at all (an unmapped page).
    return count + readAt(memory_.get(), address + count, length - count, destination + count);
}

bool ProcessSource::write(Address address, Size length, const Byte* bytes, std::string& error) {
    if (!writable_) {
        error = std::strerror(EACCES);
        return false;
    }
    if (address > LARGEST_OFFSET || length > LARGEST_OFFSET - address) {
        error = std::strerror(EFAULT);
        return false;
    }
    if (hasExited()) {
        error = std::strerror(ESRCH);
        return false;
    }
    // A write that lands nothing means the address space is gone: the
    // process has exited.
    Size written = 0;
    if (const int failure = writeAt(memory_.get(), address, length, bytes, ESRCH, &written); failure != 0) {
        error = "Bytes " + hexAddress(address + written) + " to " + hexAddress(address + length - 1) +
                " were not written: " + std::strerror(failure);
        return false;
    }
    return true;
}

bool ProcessSource::readMemoryMap(MemoryMap& map) const {
    if (hasExited()) {
        return false;
    }
    const auto text = readTextFile("/proc/" + std::to_string(processId_) + "/maps");
    if (!text) {
        return false;
    }
    std::vector<MappedSpan> spans = spansFromMaps(parseMaps(*text));
    for (MappedSpan& span : spans) {
        Byte probe = 0;
        if (span.searched && read(span.start, 1, &probe) == 0) {
            span.searched = false;
        }
    }
    map = MemoryMap(std::move(spans));
    return true;
}

} // namespace tav
