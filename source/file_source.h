#pragma once
// A file (or a block device) opened read-only as a buffer's source.

#include "source/data_source.h"
#include "source/descriptor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tav {

// What tells one version of a file from another: the file (device and
// inode), its size and its modification time.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path now; nothing when path names nothing.
[[nodiscard]] std::optional<FileIdentity> fileIdentityAt(const std::string& path);

class FileSource final : public DataSource {
public:
    // Opens path for reading. Only a regular file or a block device is
    // taken; a folder, a pipe, a terminal and the like are refused like a
    // missing file. On failure returns nothing and puts the reason in error.
    [[nodiscard]] static std::unique_ptr<FileSource> open(const std::string& path, std::string& error);
    // Takes over an open descriptor (for instance a file just written and
    // not yet renamed into place); nothing when it is not a readable file.
    [[nodiscard]] static std::unique_ptr<FileSource> adopt(int descriptor, std::string& error);

    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    [[nodiscard]] SourceKind kind() const override { return SourceKind::File; }
    [[nodiscard]] Size read(Address address, Size length, Byte* destination) const override;
    [[nodiscard]] std::optional<ReadFailure> readFailure() const override { return failures_.first(); }
    void forgetReadFailure() const override { failures_.forget(); }
    // The length found at opening: a regular file's size, a block device's
    // capacity.
    [[nodiscard]] Size length() const override { return length_; }

    // The open descriptor, for copying the whole source when saving.
    [[nodiscard]] int descriptor() const { return descriptor_.get(); }
    [[nodiscard]] bool isBlockDevice() const { return blockDevice_; }

    // True when the file at path is no longer the one opened as it was then:
    // another file was moved there, or this one was written since (its size
    // or modification time differ), so the bytes read from here on are not
    // those of what path names. A path that names nothing, and a disk, count
    // as unchanged.
    [[nodiscard]] bool changedOnDisk(const std::string& path) const;
    // The file as it was when it was opened.
    [[nodiscard]] const FileIdentity& identity() const { return identity_; }

private:
    FileSource(Descriptor descriptor, Size length, bool blockDevice, const FileIdentity& identity)
        : descriptor_(std::move(descriptor)), length_(length), blockDevice_(blockDevice),
          identity_(identity) {}

    Descriptor descriptor_;
    Size length_;
    bool blockDevice_;
    FileIdentity identity_;
    ReadFailureLog failures_;
};

} // namespace tav
