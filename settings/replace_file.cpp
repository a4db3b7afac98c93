#include "settings/replace_file.h"

#include "source/descriptor_io.h"
#include "source/file_paths.h"
#include "source/temporary_file.h"
#include "source/types.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace tav {

bool replaceFileText(const std::string& requestedPath, std::string_view text) {
    if (requestedPath.empty()) {
        return false;
    }
    const std::string path = resolveLinkTarget(requestedPath);
    // A new file is private to its owner: what the program's files hold
    // (the last input and path, how the window was left) is for them only.
    int errorNumber = 0;
    std::optional<TemporaryFile> temporary = TemporaryFile::create(path, 0600, errorNumber);
    if (!temporary) {
        return false;
    }
    const int descriptor = temporary->descriptor();
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(descriptor, existing.st_mode & 07777) != 0) {
        return false;
    }
    const auto* bytes = reinterpret_cast<const Byte*>(text.data());
    if (writeAt(descriptor, 0, text.size(), bytes, ENOSPC) != 0 || ::fsync(descriptor) != 0 ||
        temporary->keep() != 0) {
        return false;
    }
    syncFolderOf(path);
    return true;
}

} // namespace tav
