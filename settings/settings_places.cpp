#include "settings/settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tav {

namespace {

constexpr const char* CONFIG_FILE_NAME = "tav";
constexpr const char* BESIDE_PROGRAM_FILE_NAME = "config.txt";

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    long bufferSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// A relative XDG_CONFIG_HOME is ignored, as the base-directory rules ask.
std::string configFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        return config;
    }
    const std::string home = homeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

// Creates every missing folder on the way to path's folder, private to the
// owner as the base-directory rules ask for new configuration folders.
bool createFolderOf(const std::string& path) {
    const std::size_t lastSlash = path.rfind('/');
    if (lastSlash == std::string::npos || lastSlash == 0) {
        return true;
    }
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos && slash <= lastSlash;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

bool writeConfigFolderFile(const Settings& settings, const SettingsTexts& texts, const std::string& path) {
    return !path.empty() && createFolderOf(path) && writeSettings(path, settings, texts);
}

} // namespace

std::optional<std::string> pathBeside(const std::string& programPath, const std::string& name) {
    const std::size_t slash = programPath.rfind('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    if (slash + 1 + name.size() > PATH_CAPACITY) {
        return std::nullopt;
    }
    return programPath.substr(0, slash + 1) + name;
}

std::optional<std::string> pathBesideProgram(const std::string& name) {
    std::vector<char> buffer(PATH_CAPACITY + 1);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        return std::nullopt;
    }
    return pathBeside(std::string(buffer.data(), static_cast<std::size_t>(length)), name);
}

SettingsPlaces defaultSettingsPlaces() {
    SettingsPlaces places;
    const std::string folder = configFolder();
    if (!folder.empty() && folder.size() + 1 + std::string_view(CONFIG_FILE_NAME).size() <= PATH_CAPACITY) {
        places.configFolderFile = folder + "/" + CONFIG_FILE_NAME;
    }
    places.besideProgramFile = pathBesideProgram(BESIDE_PROGRAM_FILE_NAME).value_or(std::string());
    return places;
}

bool loadSettings(Settings& settings, SettingsTexts& texts, const SettingsPlaces& places) {
    const bool fromConfigFolder =
        !places.configFolderFile.empty() && readSettings(places.configFolderFile, settings, texts);
    if (!fromConfigFolder && !places.besideProgramFile.empty()) {
        readSettings(places.besideProgramFile, settings, texts);
    }
    return fromConfigFolder;
}

bool saveSettings(const Settings& settings, const SettingsTexts& texts, bool settingsFromWindowsFolder,
                  const SettingsPlaces& places) {
    if (settingsFromWindowsFolder) {
        return writeConfigFolderFile(settings, texts, places.configFolderFile);
    }
    if (!places.besideProgramFile.empty() && writeSettings(places.besideProgramFile, settings, texts)) {
        return true;
    }
    return writeConfigFolderFile(settings, texts, places.configFolderFile);
}

} // namespace tav
