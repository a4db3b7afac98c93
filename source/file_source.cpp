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
    // The long reads (a search, the map) go front to back on several
    // threads through this one descriptor, whose read-ahead they share:
    // twice the read-ahead keeps the disk ahead of them all. Four threads
    // reading a 4 GiB file from the disk in 2 MiB spans took about a third
    // less time so; a look at one place reads a little more ahead.
    (void)::posix_fadvise(descriptor.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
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

namespace tav {

namespace {

// What a look is remembered by: as much as the kernel maps around a fault.
constexpr Size VIEW_PIECE = 0x10000;

} // namespace

const Byte* FileSource::view(Address address, Size length, bool mapNow) const {
    if (blockDevice_ || length == 0 || address >= length_ || length > length_ - address) {
        return nullptr;
    }
    std::call_once(mapOnce_, [this] {
        std::unique_ptr<FileMapping> mapping = FileMapping::map(descriptor_.get(), length_);
        if (mapping != nullptr) {
            looked_ = std::make_unique<std::atomic<bool>[]>((length_ + VIEW_PIECE - 1) / VIEW_PIECE);
            mapping_ = std::move(mapping);
        }
        mapped_.store(mapping_.get(), std::memory_order_release);
    });
    const FileMapping* const mapping = mapped_.load(std::memory_order_acquire);
    if (mapping == nullptr || mapping->cut()) {
        return nullptr;
    }
    bool seen = true;
    for (Size piece = address / VIEW_PIECE; piece <= (address + length - 1) / VIEW_PIECE; ++piece) {
        if (!looked_[piece].load(std::memory_order_relaxed)) {
            looked_[piece].store(true, std::memory_order_relaxed);
            seen = false;
        }
    }
    if (mapNow) {
        return mapping->mapIn(address, length) ? mapping->bytes() + address : nullptr;
    }
    return seen ? mapping->bytes() + address : nullptr;
}

void FileSource::doneViewing(Address address, Size length) const {
    const FileMapping* const mapping = mapped_.load(std::memory_order_acquire);
    if (mapping != nullptr) {
        mapping->drop(address, length);
    }
}

bool FileSource::viewsCut() const {
    const FileMapping* const mapping = mapped_.load(std::memory_order_acquire);
    return mapping != nullptr && mapping->cut();
}

void FileSource::noteCut() const {
    const FileMapping* const mapping = mapped_.load(std::memory_order_acquire);
    if (mapping == nullptr || cutNoted_.load(std::memory_order_acquire)) {
        return;
    }
    const std::optional<Size> cutAt = mapping->cutAt();
    if (!cutAt || cutNoted_.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    struct stat status {};
    const bool shorter =
        ::fstat(descriptor_.get(), &status) == 0 && static_cast<Size>(status.st_size) < length_;
    // The file's data ends at its new length; a page the disk could not
    // give fails at its start.
    failures_.note(shorter ? static_cast<Size>(status.st_size) : *cutAt, shorter ? ENODATA : EIO);
}

std::optional<ReadFailure> FileSource::readFailure() const {
    noteCut();
    return failures_.first();
}

void FileSource::forgetReadFailure() const {
    noteCut();
    failures_.forget();
}

} // namespace tav
