#pragma once
// A file written beside its target and either kept under the target's name
// once it is complete, or discarded: the target never shows a half-written
// file. Going away without keep() discards it.
//
// Where the file system allows, the file has no name until it is kept (an
// O_TMPFILE file), so nothing is left behind whatever ends the program, a
// SIGKILL or a power cut included. (Kept over an existing target, it has a
// hidden name for the instant between its link and the rename that puts it
// in place: a rename needs a name to move.) Elsewhere it has a hidden name beside the
// target, which the handler of SIGINT, SIGTERM and SIGHUP
// (source/stop_signals.h) removes before the program ends with the signal's
// status.

#include "source/descriptor.h"

#include <sys/types.h>

#include <optional>
#include <string>

namespace tav {

class TemporaryFile {
public:
    enum class Naming {
        UnnamedWherePossible,
        Named, // the fallback, chosen by tests to exercise it anywhere
    };

    // Creates an empty file in target's folder with mode less the umask.
    // Nothing when the folder cannot hold one, with the error number in
    // errorNumber.
    [[nodiscard]] static std::optional<TemporaryFile> create(const std::string& target, mode_t mode,
                                                             int& errorNumber,
                                                             Naming naming = Naming::UnnamedWherePossible);

    ~TemporaryFile() { discard(); }
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Open for reading and writing until the file is kept or discarded.
    [[nodiscard]] int descriptor() const { return descriptor_.get(); }
    [[nodiscard]] const std::string& target() const { return target_; }
    // False for a file with no name until it is kept.
    [[nodiscard]] bool named() const { return !path_.empty(); }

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
    TemporaryFile(Descriptor descriptor, std::string target, std::string path);

    // Gives the unnamed file a hidden name beside the target, for the
    // rename over an existing target.
    [[nodiscard]] int linkUnderHiddenName();

    Descriptor descriptor_;
    std::string target_;
    std::string path_;     // the hidden name; empty while the file has none
    int cleanupSlot_ = -1; // where the signal handler finds path_
    bool open_ = false;    // not yet kept or discarded
};

} // namespace tav
