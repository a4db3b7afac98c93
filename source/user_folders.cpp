/*
 * Finds the user's folders by falling back from environment variables to the account entry, and
 * passes an empty string up when nothing is known. Creating a folder is a separate step that
 * refuses this empty string.
 */
#include "source/user_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tav {

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry still gives return value 0, with found left null. The strings of
    // entry lie in buffer, so the result is copied out before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

std::string baseFolder(const char* variable, std::string_view belowHome) {
    if (const char* folder = std::getenv(variable); folder != nullptr && folder[0] == '/') {
        return folder;
    }
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + std::string(belowHome);
}

std::string stateFolder() {
    const std::string base = baseFolder("XDG_STATE_HOME", "/.local/state");
    return base.empty() ? std::string() : base + "/tav";
}

bool createPrivateFolder(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    // Starting at 1 skips the root slash: "/a/b" makes "/a", then at npos the whole "/a/b".
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    // EEXIST also comes from a plain file of that name, so the type is checked last.
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace tav
