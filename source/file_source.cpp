#include "source/file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace tav {
namespace {

// Linux moves at most about 2 GiB per call; asking for less keeps every
// request well inside what ssize_t and the kernel accept.
constexpr Size LARGEST_TRANSFER = Size{1} << 30;
constexpr Size LARGEST_OFFSET = static_cast<Size>(std::numeric_limits<off_t>::max());

} // namespace

std::unique_ptr<FileSource> FileSource::open(const std::string& path, std::string& error) {
    // Non-blocking, so that opening a pipe or a terminal by mistake cannot
    // hang; such things are refused right after.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    return adopt(descriptor, error);
}

std::unique_ptr<FileSource> FileSource::adopt(int descriptor, std::string& error) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        error = std::strerror(errno);
        ::close(descriptor);
        return nullptr;
    }
    Size length = 0;
    const bool blockDevice = S_ISBLK(status.st_mode);
    if (S_ISREG(status.st_mode)) {
        length = static_cast<Size>(status.st_size);
    } else if (blockDevice) {
        const off_t end = ::lseek(descriptor, 0, SEEK_END);
        if (end < 0) {
            error = std::strerror(errno);
            ::close(descriptor);
            return nullptr;
        }
        length = static_cast<Size>(end);
    } else {
        error = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "Not a file or a disk";
        ::close(descriptor);
        return nullptr;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
    return std::unique_ptr<FileSource>(new FileSource(descriptor, length, blockDevice));
}

FileSource::~FileSource() {
    ::close(descriptor_);
}

Size FileSource::read(Address address, Size length, Byte* destination) const {
    if (address > LARGEST_OFFSET) {
        return 0;
    }
    length = std::min(length, LARGEST_OFFSET - address);
    Size count = 0;
    while (count < length) {
        const Size request = std::min(length - count, LARGEST_TRANSFER);
        const ssize_t got =
            ::pread(descriptor_, destination + count, request, static_cast<off_t>(address + count));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        count += static_cast<Size>(got);
    }
    return count;
}

} // namespace tav
