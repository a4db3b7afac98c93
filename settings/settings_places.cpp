/*
 * Decides where the settings file may live, and loads and saves it there. There are two
 * candidates, one in the user's configuration folder and one beside the program, and an empty path
 * means that place is not available. Loading tries the configuration folder first and returns
 * whether that file was read. The caller hands this answer back to saveSettings, so that settings
 * return to the place they came from.
 */
#include "settings/settings.h"
#include "source/user_folders.h"
#include "source/file_paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <string_view>
#include <vector>

namespace tav {

namespace {

constexpr const char* CONFIG_FILE_NAME = "tav";
constexpr const char* BESIDE_PROGRAM_FILE_NAME = "config.txt";

// A relative XDG_CONFIG_HOME is ignored, as the base-directory rules ask.
std::string configFolder() {
    return baseFolder("XDG_CONFIG_HOME", "/.config");
}

bool writeConfigFolderFile(const Settings& settings, const SettingsTexts& texts, const std::string& path,
                           std::string* error) {
    // A new configuration folder is private to its owner, as the base-directory rules ask.
    if (!path.empty() && !createPrivateFolder(folderOf(path))) {
        if (error != nullptr) {
            *error = "Cannot create the folder " + folderOf(path) + ": " + std::strerror(errno);
        }
        return false;
    }
    // An empty path skips the folder step above and arrives here, where writeSettings refuses it
    // and fills in the error text.
    return writeSettings(path, settings, texts, error);
}

} // namespace

std::optional<std::string> pathBeside(const std::string& programPath, const std::string& name) {
    const std::size_t slash = programPath.rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    // The sum is the length of the joined path: "/home/u/tav" with "config.txt" gives 8 + 10 = 18.
    if (slash + 1 + name.size() > PATH_CAPACITY) {
        return std::nullopt;
    }
    return programPath.substr(0, slash + 1) + name;
}

std::optional<std::string> pathBesideProgram(const std::string& name) {
    std::vector<char> buffer(PATH_CAPACITY + 1);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts a long target without reporting it. The buffer is one
    // byte larger than the limit, so a completely filled buffer is taken as a cut path and
    // refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    return pathBeside(std::string(buffer.data(), static_cast<std::size_t>(length)), name);
}

bool isSystemProgramFolder(const std::string& programPath) {
    // Folders of installed programs (the package puts Tav in /usr/bin): the
    // system's, shared by every user, not a place for one user's settings,
    // even for root, who could write there.
    for (const std::string_view system : {"/usr/", "/bin/", "/sbin/", "/opt/"}) {
        // The slash that ends each prefix keeps "/usrdata/tav" from matching, while
        // "/usr/local/bin/tav" does match.
        if (programPath.starts_with(system)) {
            return true;
        }
    }
    return false;
}

SettingsPlaces defaultSettingsPlaces() {
    SettingsPlaces places;
    const std::string folder = configFolder();
    if (!folder.empty() && folder.size() + 1 + std::string_view(CONFIG_FILE_NAME).size() <= PATH_CAPACITY) {
        places.configFolderFile = folder + "/" + CONFIG_FILE_NAME;
    }
    const std::optional<std::string> beside = pathBesideProgram(BESIDE_PROGRAM_FILE_NAME);
    // The path tested is the settings file's, which shares the program's folder and so gets the
    // same answer.
    if (beside && !isSystemProgramFolder(*beside)) {
        places.besideProgramFile = *beside;
    }
    return places;
}

bool loadSettings(Settings& settings, SettingsTexts& texts, const SettingsPlaces& places) {
    const bool fromConfigFolder =
        !places.configFolderFile.empty() && readSettings(places.configFolderFile, settings, texts);
    if (!fromConfigFolder && !places.besideProgramFile.empty()) {
        // The result is not needed: if this file cannot be opened either, the record keeps the
        // values it came in with.
        readSettings(places.besideProgramFile, settings, texts);
    }
    return fromConfigFolder;
}

bool saveSettings(const Settings& settings, const SettingsTexts& texts, bool settingsFromConfigFolder,
                  const SettingsPlaces& places, std::string* error) {
    if (settingsFromConfigFolder) {
        return writeConfigFolderFile(settings, texts, places.configFolderFile, error);
    }
    // No error text is requested, because a failure here falls through to the configuration
    // folder. A file written there is the one loadSettings tries first next time.
    if (!places.besideProgramFile.empty() && writeSettings(places.besideProgramFile, settings, texts)) {
        return true;
    }
    return writeConfigFolderFile(settings, texts, places.configFolderFile, error);
}

} // namespace tav
