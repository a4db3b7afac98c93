#include "source/temporary_file.h"

#include "source/file_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <random>

namespace tav {
namespace {

constexpr std::size_t LONGEST_PATH = PATH_MAX - 1;
constexpr std::size_t RANDOM_LETTERS = 10;

// ".NAME.tav-" and ten random letters beside the target, or ".tav-" and the
// letters where the target's name leaves no room for them.
std::string temporaryStem(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string baseName = baseNameOf(target);
    const std::string prefix = (folder == "/" ? std::string() : folder) + "/.";
    if (const std::string stem = prefix + baseName + ".tav-";
        stem.size() + RANDOM_LETTERS + 2 <= LONGEST_PATH &&
        baseName.size() + RANDOM_LETTERS + 6 <= NAME_MAX) {
        return stem;
    }
    return prefix + "tav-";
}

} // namespace

std::optional<TemporaryFile> TemporaryFile::create(const std::string& target, mode_t mode, int& errorNumber) {
    const std::string stem = temporaryStem(target);
    if (stem.size() + RANDOM_LETTERS + 2 > LONGEST_PATH) {
        errorNumber = ENAMETOOLONG;
        return std::nullopt;
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr char LETTERS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem;
        for (std::size_t index = 0; index < RANDOM_LETTERS; ++index) {
            candidate += LETTERS[random() % 36];
        }
        Descriptor descriptor(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (descriptor.valid()) {
            return TemporaryFile(std::move(descriptor), target, std::move(candidate));
        }
        if (errno != EEXIST) {
            errorNumber = errno;
            return std::nullopt;
        }
    }
    errorNumber = EEXIST;
    return std::nullopt;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : descriptor_(std::move(other.descriptor_)), target_(std::move(other.target_)),
      path_(std::move(other.path_)) {
    other.path_.clear();
}

Descriptor TemporaryFile::openForReading(int& errorNumber) const {
    Descriptor reading(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!reading.valid()) {
        errorNumber = errno;
    }
    return reading;
}

int TemporaryFile::keep() {
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        return errno;
    }
    path_.clear();
    (void)descriptor_.close();
    return 0;
}

void TemporaryFile::discard() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
        path_.clear();
    }
    (void)descriptor_.close();
}

} // namespace tav
