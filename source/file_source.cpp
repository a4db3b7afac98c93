#include "source/file_source.h"

#include "source/descriptor_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tav {
namespace {

FileIdentity identityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
            static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

} // namespace

std::optional<FileIdentity> fileIdentityAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return identityOf(status);
}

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

std::unique_ptr<FileSource> FileSource::adopt(int number, std::string& error) {
    // The descriptor is ours from here on: a refusal closes it.
    Descriptor descriptor(number);
    auto refuse = [&](const char* reason) -> std::unique_ptr<FileSource> {
        error = reason;
        return nullptr;
    };
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) {
        return refuse(std::strerror(errno));
    }
    Size length = 0;
    const bool blockDevice = S_ISBLK(status.st_mode);
    if (S_ISREG(status.st_mode)) {
        length = static_cast<Size>(status.st_size);
    } else if (blockDevice) {
        const off_t end = ::lseek(descriptor.get(), 0, SEEK_END);
        if (end < 0) {
            return refuse(std::strerror(errno));
        }
        length = static_cast<Size>(end);
    } else {
        return refuse(S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "Not a file or a disk");
    }
    const int flags = ::fcntl(descriptor.get(), F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
        ::fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    return std::unique_ptr<FileSource>(
        new FileSource(std::move(descriptor), length, blockDevice, identityOf(status)));
}

bool FileSource::changedOnDisk(const std::string& path) const {
    const std::optional<FileIdentity> now = blockDevice_ ? std::nullopt : fileIdentityAt(path);
    return now && *now != identity_;
}

Size FileSource::read(Address address, Size length, Byte* destination) const {
    int error = 0;
    const Size count = readAt(descriptor_.get(), address, length, destination, &error);
    if (error != 0) {
        failures_.note(address + count, error);
    }
    return count;
}

} // namespace tav
