#include "source/proc_memory.h"

#include "source/descriptor.h"
#include "source/descriptor_io.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/uio.h>
#include <unistd.h>

namespace tav {

namespace {

Size readThroughMemFile(std::int64_t processId, Address address, Size length, Byte* destination) {
    std::string path = "/proc/" + std::to_string(processId) + "/mem";
    const Descriptor descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!descriptor.valid()) {
        return 0;
    }
    return readAt(descriptor.get(), address, length, destination);
}

} // namespace

Size readProcessMemory(std::int64_t processId, Address address, Size length, Byte* destination) {
    if (length == 0 || processId <= 0) {
        return 0;
    }
    iovec local{destination, length};
    iovec remote{reinterpret_cast<void*>(address), length};
    ssize_t got = ::process_vm_readv(static_cast<pid_t>(processId), &local, 1, &remote, 1, 0);
    if (got > 0) {
        return static_cast<Size>(got);
    }
    // Refused (a kernel without the call, a seccomp filter) or nothing
    // readable at address: /proc/PID/mem also reaches pages mapped without
    // read permission.
    if (got < 0 && errno == ESRCH) {
        return 0;
    }
    return readThroughMemFile(processId, address, length, destination);
}

} // namespace tav
