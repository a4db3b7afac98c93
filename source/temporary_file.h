#pragma once
// A file written beside its target and either kept under the target's name
// once it is complete, or discarded: the target never shows a half-written
// file. Going away without keep() discards it.

#include "source/descriptor.h"

#include <sys/types.h>

#include <optional>
#include <string>

namespace tav {

class TemporaryFile {
public:
    // Creates an empty file in target's folder with mode less the umask.
    // Nothing when the folder cannot hold one, with the error number in
    // errorNumber.
    [[nodiscard]] static std::optional<TemporaryFile> create(const std::string& target, mode_t mode,
                                                             int& errorNumber);

    ~TemporaryFile() { discard(); }
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Open for reading and writing until the file is kept or discarded.
    [[nodiscard]] int descriptor() const { return descriptor_.get(); }
    [[nodiscard]] const std::string& target() const { return target_; }

    // The same file opened again for reading only: it stays this very file
    // whatever lands at the target afterwards.
    [[nodiscard]] Descriptor openForReading(int& errorNumber) const;

    // Puts the file in place under the target's name, replacing what was
    // there in one step. Returns 0, or the error number with the file still
    // temporary. The caller syncs the data first.
    [[nodiscard]] int keep();
    // Removes the file (nothing once it is kept).
    void discard();

private:
    TemporaryFile(Descriptor descriptor, std::string target, std::string path)
        : descriptor_(std::move(descriptor)), target_(std::move(target)), path_(std::move(path)) {}

    Descriptor descriptor_;
    std::string target_;
    std::string path_; // empty once kept or discarded
};

} // namespace tav
