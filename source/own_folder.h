#pragma once
// A folder of the program's own (the settings', the state file's, the
// journals'), and the files written in it, opened so that nothing planted
// there turns a write aside. Root may run with a user's folders (sudo -E,
// su without -): a symbolic link the user put in one of them must not make
// root overwrite the file it names. So the folder itself is opened without
// following a link at its end and must belong to the running user and be
// writable by nobody else; its files are reached through the open folder
// (openat) and never through a link.

#include "source/descriptor.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace tav {

class OwnFolder {
public:
    // Opens path, first creating it and the folders on the way to it
    // (private, mode 0700) when create says so. Nothing, with a sentence
    // naming the folder in error, when it cannot be opened, is a symbolic
    // link, belongs to another user or may be written by other users.
    [[nodiscard]] static std::optional<OwnFolder> open(const std::string& path, std::string& error,
                                                       bool create = true);

    [[nodiscard]] int descriptor() const { return descriptor_.get(); }
    [[nodiscard]] const std::string& path() const { return path_; }
    // The path of name inside the folder, for messages.
    [[nodiscard]] std::string pathOf(std::string_view name) const;

    // Opens name inside the folder with flags (O_NOFOLLOW and O_CLOEXEC are
    // added: a link there is refused). -1 with errno set on failure.
    [[nodiscard]] int openFile(std::string_view name, int flags, mode_t mode = 0600) const;
    // Removes name from the folder (a link is removed, never followed).
    bool removeFile(std::string_view name) const;

private:
    OwnFolder(Descriptor descriptor, std::string path)
        : descriptor_(std::move(descriptor)), path_(std::move(path)) {}

    Descriptor descriptor_;
    std::string path_;
};

// The name of the user with id user, or the number as text when the system
// knows no such user.
[[nodiscard]] std::string userName(uid_t user);

} // namespace tav
