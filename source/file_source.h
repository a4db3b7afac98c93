#pragma once
// A file (or a block device) opened read-only as a buffer's source.

#include "source/data_source.h"
#include "source/descriptor.h"
#include "source/file_mapping.h"

#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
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
    // A regular file's bytes in a mapping made at the first view; a disk is
    // never mapped (its read errors are for read to report). Bytes are
    // viewed from the second look at them on: the first view of a range
    // gives null, so its reader copies it out. Mapping a page into this
    // process costs about what copying it out does, but only once, so a
    // file searched once is copied and one searched again is looked at
    // where it lies. A view with mapNow is given on the first look too: its
    // reader maps the pages in on a thread of its own, beside the work.
    [[nodiscard]] const Byte* view(Address address, Size length, bool mapNow) const override;
    [[nodiscard]] bool viewsCut() const override;
    void doneViewing(Address address, Size length) const override;
    // A cut under a view counts as a failure at its page: with ENODATA
    // when the file is shorter now than when it was opened, else EIO.
    [[nodiscard]] std::optional<ReadFailure> readFailure() const override;
    void forgetReadFailure() const override;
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
    mutable std::once_flag mapOnce_;
    mutable std::unique_ptr<FileMapping> mapping_;
    // By piece of VIEW_PIECE bytes: looked at before.
    mutable std::unique_ptr<std::atomic<bool>[]> looked_;
    // mapping_ once made, for readers that did not make it.
    mutable std::atomic<const FileMapping*> mapped_{nullptr};
    // Whether the mapping's cut went into failures_ already.
    mutable std::atomic<bool> cutNoted_{false};
    // Notes the mapping's cut as a failure, once.
    void noteCut() const;
};

} // namespace tav
