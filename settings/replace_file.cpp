#include "settings/replace_file.h"

#include "source/descriptor.h"
#include "source/descriptor_io.h"
#include "source/file_paths.h"
#include "source/own_folder.h"
#include "source/types.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

namespace tav {
namespace {

bool failed(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
    return false;
}

bool failedWith(std::string* error, const std::string& path, int errorNumber) {
    return failed(error, path + ": " + std::strerror(errorNumber));
}

// A hidden name in the folder for the file while it is written or, when
// the file system makes it without a name, for the instant of the rename.
std::string hiddenName(const std::string& name) {
    static constexpr char LETTERS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::mt19937 random(seed());
    std::string hidden = "." + name + ".tav-";
    for (int index = 0; index < 10; ++index) {
        hidden += LETTERS[random() % 36];
    }
    return hidden;
}

} // namespace

bool replaceFileText(const std::string& requestedPath, std::string_view text, std::string* error) {
    if (requestedPath.empty()) {
        return failed(error, "There is no file name to write to");
    }
    // The link's own folder is checked before anything in it is followed.
    std::string problem;
    if (!OwnFolder::open(folderOf(requestedPath), problem, false)) {
        return failed(error, problem);
    }
    const std::string path = resolveLinkTarget(requestedPath);
    const std::optional<OwnFolder> folder = OwnFolder::open(folderOf(path), problem, false);
    if (!folder) {
        return failed(error, problem);
    }
    const std::string name = baseNameOf(path);
    // A new file is private to its owner: what the program's files hold
    // (the last input and path, how the window was left) is for them only.
    std::string hidden;
    Descriptor file(::openat(folder->descriptor(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    for (int attempt = 0; !file.valid() && attempt < 16; ++attempt) {
        hidden = hiddenName(name);
        file = Descriptor(folder->openFile(hidden, O_RDWR | O_CREAT | O_EXCL));
        if (!file.valid() && errno != EEXIST) {
            break;
        }
    }
    if (!file.valid()) {
        return failed(error,
                      "Cannot create a file in the folder " + folder->path() + ": " + std::strerror(errno));
    }
    const auto discard = [&] {
        if (!hidden.empty()) {
            (void)folder->removeFile(hidden);
        }
    };
    struct stat existing {};
    if (::fstatat(folder->descriptor(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            discard();
            return failed(error, path + " is a folder");
        }
        if (S_ISREG(existing.st_mode) && ::fchmod(file.get(), existing.st_mode & 07777) != 0) {
            const int errorNumber = errno;
            discard();
            return failedWith(error, path, errorNumber);
        }
    }
    const auto* bytes = reinterpret_cast<const Byte*>(text.data());
    if (const int writeError = writeAt(file.get(), 0, text.size(), bytes, ENOSPC); writeError != 0) {
        discard();
        return failedWith(error, path, writeError);
    }
    if (::fsync(file.get()) != 0) {
        const int errorNumber = errno;
        discard();
        return failedWith(error, path, errorNumber);
    }
    if (hidden.empty()) {
        // The unnamed file gets a hidden name for the rename, which needs one.
        const std::string self = "/proc/self/fd/" + std::to_string(file.get());
        for (int attempt = 0; attempt < 16; ++attempt) {
            hidden = hiddenName(name);
            if (::linkat(AT_FDCWD, self.c_str(), folder->descriptor(), hidden.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                break;
            }
            if (errno != EEXIST) {
                return failedWith(error, path, errno);
            }
        }
    }
    // The rename replaces the name itself: it never follows what is there.
    if (::renameat(folder->descriptor(), hidden.c_str(), folder->descriptor(), name.c_str()) != 0) {
        const int errorNumber = errno;
        discard();
        return failedWith(error, path, errorNumber);
    }
    (void)::fsync(folder->descriptor());
    return true;
}

} // namespace tav
