#include "source/temporary_file.h"

#include "source/file_paths.h"
#include "source/stop_signals.h"
#include "source/system_limits.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <utility>

namespace tav {
namespace {

constexpr std::size_t RANDOM_LETTERS = 10;

// The hidden names the signal handler removes. A slot is free (0), being
// filled (1) or holds a name (2); the handler reads only full slots, and
// touches nothing but unlink, which a handler may call.
struct CleanupSlot {
    std::atomic<int> state{0};
    char path[LONGEST_PATH + 1] = {};
};
std::array<CleanupSlot, 16> cleanupSlots;

} // namespace

void removeTemporaryFilesOnSignal() {
    for (CleanupSlot& slot : cleanupSlots) {
        if (slot.state.load() == 2) {
            ::unlink(slot.path);
        }
    }
}

namespace {

// A slot holding path, or -1 when all are taken (the name is then left to
// chance, as before there was a handler).
int rememberForCleanup(const std::string& path) {
    if (path.size() > LONGEST_PATH) {
        return -1;
    }
    installStopSignalHandler();
    for (std::size_t index = 0; index < cleanupSlots.size(); ++index) {
        int expected = 0;
        if (cleanupSlots[index].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(cleanupSlots[index].path, path.c_str(), path.size() + 1);
            cleanupSlots[index].state.store(2);
            return static_cast<int>(index);
        }
    }
    return -1;
}

void forgetForCleanup(int slot) {
    if (slot >= 0) {
        cleanupSlots[static_cast<std::size_t>(slot)].state.store(0);
    }
}

// ".NAME.tav-" and ten random letters beside the target, or ".tav-" and the
// letters where the target's name leaves no room for them.
std::string hiddenStem(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string baseName = baseNameOf(target);
    const std::string prefix = (folder == "/" ? std::string() : folder) + "/.";
    if (std::string stem = prefix + baseName + ".tav-"; stem.size() + RANDOM_LETTERS + 2 <= LONGEST_PATH &&
                                                        baseName.size() + RANDOM_LETTERS + 6 <= NAME_MAX) {
        return stem;
    }
    return prefix + "tav-";
}

// Tries hidden names beside target until make (an open or a link by that
// name) succeeds; returns 0 with the name in path, or the error number.
template <typename Make> int withHiddenName(const std::string& target, std::string& path, Make make) {
    const std::string stem = hiddenStem(target);
    if (stem.size() + RANDOM_LETTERS + 2 > LONGEST_PATH) {
        return ENAMETOOLONG;
    }
    std::random_device seed;
    std::mt19937_64 random(seed());
    static constexpr char LETTERS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem;
        for (std::size_t index = 0; index < RANDOM_LETTERS; ++index) {
            candidate += LETTERS[random() % 36];
        }
        if (make(candidate)) {
            path = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// The name under which the kernel reaches an open descriptor's file.
std::string descriptorPath(int descriptor) {
    return "/proc/self/fd/" + std::to_string(descriptor);
}

// Gives the unnamed file behind descriptor the name path: through
// /proc/self/fd, or by the descriptor itself where /proc is missing (which
// needs more privilege).
bool linkUnnamed(int descriptor, const std::string& path) {
    if (::linkat(AT_FDCWD, descriptorPath(descriptor).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
        return true;
    }
    if (errno != ENOENT) {
        return false;
    }
    return ::linkat(descriptor, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

} // namespace

TemporaryFile::TemporaryFile(Descriptor descriptor, std::string target, std::string path)
    : descriptor_(std::move(descriptor)), target_(std::move(target)), path_(std::move(path)), open_(true) {
    if (!path_.empty()) {
        cleanupSlot_ = rememberForCleanup(path_);
    }
}

std::optional<TemporaryFile> TemporaryFile::create(const std::string& target, mode_t mode, int& errorNumber,
                                                   Naming naming) {
    if (naming == Naming::UnnamedWherePossible) {
        // Refused by file systems without it (and kernels before 3.11); the
        // named way then says what else may be wrong with the folder.
        Descriptor unnamed(::open(folderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
        if (unnamed.valid()) {
            return TemporaryFile(std::move(unnamed), target, std::string());
        }
    }
    Descriptor descriptor;
    std::string path;
    const StopSignalsHeldBack heldBack;
    errorNumber = withHiddenName(target, path, [&](const std::string& candidate) {
        descriptor = Descriptor(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        return descriptor.valid();
    });
    if (errorNumber != 0) {
        return std::nullopt;
    }
    return TemporaryFile(std::move(descriptor), target, std::move(path));
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : descriptor_(std::move(other.descriptor_)), target_(std::move(other.target_)),
      path_(std::move(other.path_)), cleanupSlot_(std::exchange(other.cleanupSlot_, -1)),
      open_(std::exchange(other.open_, false)) {
    other.path_.clear();
}

Descriptor TemporaryFile::openForReading(int& errorNumber) const {
    const std::string path = named() ? path_ : descriptorPath(descriptor_.get());
    Descriptor reading(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!reading.valid()) {
        // Without /proc an unnamed file is reached through its descriptor.
        reading = Descriptor(::fcntl(descriptor_.get(), F_DUPFD_CLOEXEC, 0));
    }
    if (!reading.valid()) {
        errorNumber = errno;
    }
    return reading;
}

int TemporaryFile::linkUnderHiddenName() {
    const StopSignalsHeldBack heldBack;
    const int error = withHiddenName(target_, path_, [&](const std::string& candidate) {
        return linkUnnamed(descriptor_.get(), candidate);
    });
    if (error == 0) {
        cleanupSlot_ = rememberForCleanup(path_);
    }
    return error;
}

int TemporaryFile::keep() {
    if (!named()) {
        // A new target gets the file's first name in one step; an existing
        // one is replaced by a rename, which needs a name to rename from.
        if (linkUnnamed(descriptor_.get(), target_)) {
            open_ = false;
            (void)descriptor_.close();
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
        if (const int error = linkUnderHiddenName(); error != 0) {
            return error;
        }
    }
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        return errno;
    }
    forgetForCleanup(std::exchange(cleanupSlot_, -1));
    path_.clear();
    open_ = false;
    (void)descriptor_.close();
    return 0;
}

void TemporaryFile::discard() {
    if (open_ && named()) {
        ::unlink(path_.c_str());
    }
    forgetForCleanup(std::exchange(cleanupSlot_, -1));
    path_.clear();
    open_ = false;
    (void)descriptor_.close();
}

} // namespace tav
