/*
 * Makes a uniquely named folder for one test, offers file helpers that work inside it, and deletes
 * the whole tree in the destructor. The helpers turn each name into a path through pathOf, so
 * relative and absolute names behave alike in all of them. Failures to create, write or read
 * become test failures through ADD_FAILURE, which records them without stopping the test, while
 * clean-up and the queries exists and list stay silent. Two free functions build byte vectors for
 * test data.
 */
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tav::test {

TemporaryFolder::TemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tav-test-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable copy that ends in a
    // null byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp(" << pattern << "): " << std::strerror(errno);
        // path_ stays empty here, which tells the destructor that there is nothing to remove.
        return;
    }
    path_ = buffer.data();
}

TemporaryFolder::~TemporaryFolder() {
    if (path_.empty()) {
        return;
    }
    // Tests may leave read-only folders behind; give the owner access back
    // so that the removal reaches everything.
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // is_directory follows links, so links are left out: otherwise a link to a folder outside
        // would have that folder's permissions changed. Access is added before increment, which is
        // the step that opens the folder.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
    }
    std::filesystem::remove_all(path_, error);
}

std::string TemporaryFolder::pathOf(std::string_view name) const {
    if (!name.empty() && name.front() == '/') {
        return std::string(name);
    }
    return path_ + "/" + std::string(name);
}

std::string TemporaryFolder::writeFile(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
    std::string filePath = pathOf(name);
    std::ofstream stream(filePath, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    // Checked after close, because buffered bytes may reach the disk only then and a full disk
    // would show up no earlier.
    if (!stream) {
        ADD_FAILURE() << "cannot write " << filePath;
    }
    return filePath;
}

std::string TemporaryFolder::writeFile(std::string_view name, std::string_view text) const {
    return writeFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string TemporaryFolder::makeFolder(std::string_view name) const {
    std::string folderPath = pathOf(name);
    std::error_code error;
    std::filesystem::create_directories(folderPath, error);
    if (error) {
        ADD_FAILURE() << "cannot create " << folderPath << ": " << error.message();
    }
    return folderPath;
}

std::vector<std::uint8_t> TemporaryFolder::readFile(std::string_view name) const {
    const std::string filePath = pathOf(name);
    std::ifstream stream(filePath, std::ios::binary);
    if (!stream) {
        ADD_FAILURE() << "cannot read " << filePath;
        return {};
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(stream),
                                     std::istreambuf_iterator<char>());
}

bool TemporaryFolder::exists(std::string_view name) const {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(pathOf(name), error));
}

std::vector<std::string> TemporaryFolder::list(std::string_view subfolder) const {
    std::vector<std::string> names;
    std::error_code error;
    const std::string folderPath = subfolder.empty() ? path_ : pathOf(subfolder);
    // A folder that cannot be opened gives an empty list, not a test failure.
    for (auto it = std::filesystem::directory_iterator(folderPath, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> countingBytes(std::size_t count, std::uint8_t first) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t index = 0; index < count; ++index) {
        // The sum wraps at 256: with first 250, index 5 gives 255 and index 6 gives 0.
        bytes[index] = static_cast<std::uint8_t>(first + index);
    }
    return bytes;
}

std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int value : values) {
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

} // namespace tav::test
