/*
 * Splits paths as plain text and asks the kernel about links and file identity, with no state kept
 * between calls. The walk along a dangling link and the folder sync both build on folderOf, which
 * looks only at the text and never at the disk.
 */
#include "source/file_paths.h"

#include "source/descriptor.h"
#include "source/system_limits.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace tav {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // For "/notes" the slash is at 0, and substr(0, 0) would give an empty name instead of the
    // root.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string resolveLinkTarget(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        return path;
    }
    if (char* resolved = ::realpath(path.c_str(), nullptr); resolved != nullptr) {
        std::string result = resolved;
        std::free(resolved);
        return result;
    }
    // A dangling link: follow it by hand to the name it ends at. The kernel
    // gives up after 40 links; so does this.
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        // The first name lstat cannot reach ends the chain: a write there creates the file the
        // links point to.
        if (::lstat(current.c_str(), &status) != 0) {
            return current;
        }
        if (!S_ISLNK(status.st_mode)) {
            return path; // it exists after all: realpath failed for another reason
        }
        // readlink cuts a long target without an error, so a buffer filled to its last byte counts
        // as cut and is refused below.
        std::string contents(LONGEST_PATH + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), contents.data(), contents.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= contents.size()) {
            return path;
        }
        contents.resize(static_cast<std::size_t>(length));
        // A relative target counts from the link's own folder: "../c" in the link "a/b" becomes
        // "a/../c".
        current = contents.front() == '/' ? contents : folderOf(current).append("/").append(contents);
    }
    return path;
}

bool namesAnotherExistingFile(const std::string& path, const std::string& other) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) {
        return false;
    }
    struct stat own {};
    // Device and inode together identify a file, so two hard links to one file count as the same.
    return other.empty() || ::stat(other.c_str(), &own) != 0 || own.st_dev != target.st_dev ||
           own.st_ino != target.st_ino;
}

void syncFolderOf(const std::string& path) {
    const Descriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid()) {
        (void)::fsync(folder.get());
    }
}

} // namespace tav
