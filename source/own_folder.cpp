/*
 * Opens a folder once, judges it through the resulting descriptor, and returns an object whose
 * file calls all start from that descriptor. Since the checks and the later openat and unlinkat
 * calls concern the same open folder, renaming or replacing the path afterwards does not redirect
 * them. The stored path supplies text, not access.
 */
#include "source/own_folder.h"

#include "source/user_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tav {

std::optional<OwnFolder> OwnFolder::open(const std::string& path, std::string& error, bool create) {
    if (path.empty()) {
        error = "There is no folder for the program's own files";
        return std::nullopt;
    }
    if (create && !createPrivateFolder(path)) {
        error = "Cannot create the folder " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        // With O_DIRECTORY and O_NOFOLLOW together, Linux reports a final symbolic link as
        // ENOTDIR, the same code as for a plain file, so one message has to cover both.
        error = errno == ELOOP || errno == ENOTDIR
                    ? path + " is not a folder but a symbolic link or a file; Tav does not write there"
                    : "Cannot open the folder " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    // Asking the descriptor rather than the path ties the answer to the folder that was opened.
    if (::fstat(folder.get(), &status) != 0) {
        error = "Cannot open the folder " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (status.st_uid != ::geteuid()) {
        error = "The folder " + path + " belongs to the user " + userName(status.st_uid) +
                ", not to the user " + userName(::geteuid()) + " Tav runs as; Tav does not write there";
        return std::nullopt;
    }
    // Write for the group is harmless where the group is the user's own.
    const bool othersWrite =
        (status.st_mode & S_IWOTH) != 0 || ((status.st_mode & S_IWGRP) != 0 && status.st_gid != ::getegid());
    // Mode 0775 passes when the folder's group is the effective group and is refused for another
    // group; 0777 is refused whatever the group.
    if (othersWrite) {
        error = "The folder " + path + " can be written by other users; Tav does not write there";
        return std::nullopt;
    }
    return OwnFolder(std::move(folder), path);
}

std::string OwnFolder::pathOf(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

// The mode counts only when flags make openat create the file, and the umask still applies to it.
int OwnFolder::openFile(std::string_view name, int flags, mode_t mode) const {
    return ::openat(descriptor_.get(), std::string(name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

// The zero flag means a subfolder is not removed; the call then fails and returns false.
bool OwnFolder::removeFile(std::string_view name) const {
    return ::unlinkat(descriptor_.get(), std::string(name).c_str(), 0) == 0;
}

std::string userName(uid_t user) {
    const long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, hence the fixed fallback size.
    std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown user is reported as success with found left null, so both are tested.
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr) {
        // pw_name points into buffer, so it must be copied into the result before buffer goes
        // away.
        return found->pw_name;
    }
    return std::to_string(user);
}

} // namespace tav
