#include "source/safe_save.h"

#include "source/descriptor_io.h"
#include "source/file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace tav {
namespace {

constexpr std::size_t LONGEST_PATH = PATH_MAX - 1;

// Remembers the first failure of a step as the system's words.
struct Failure {
    std::string& text;
    bool fail(int errorNumber) {
        text = std::strerror(errorNumber);
        return false;
    }
};

bool writeAllAt(int descriptor, const Byte* bytes, Size length, Address offset, Failure failure) {
    if (offset > LARGEST_OFFSET || length > LARGEST_OFFSET - offset) {
        return failure.fail(EFBIG);
    }
    // A write that lands nothing means the disk is full.
    const int error = writeAt(descriptor, offset, length, bytes, ENOSPC);
    return error == 0 || failure.fail(error);
}

// Copies [start, start + length) from input to the same offsets of output;
// returns where the input ended (sooner when it shrank meanwhile), or
// nothing on an error.
bool copyRange(int input, int output, Size start, Size length, Size& end, Failure failure) {
    auto inputOffset = static_cast<off_t>(start);
    auto outputOffset = static_cast<off_t>(start);
    Size remaining = length;
    // copy_file_range shares blocks where the file system can (a reflink)
    // and copies inside the kernel elsewhere; where it is refused (another
    // file system on old kernels, a device) plain reads and writes take over.
    while (remaining > 0) {
        const ssize_t done = ::copy_file_range(input, &inputOffset, output, &outputOffset,
                                               std::min(remaining, LARGEST_TRANSFER), 0);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        remaining -= static_cast<Size>(done);
    }
    std::vector<Byte> buffer;
    while (remaining > 0) {
        if (buffer.empty()) {
            buffer.resize(1 << 20);
        }
        const ssize_t got = ::pread(input, buffer.data(), std::min<Size>(remaining, buffer.size()),
                                    static_cast<off_t>(inputOffset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failure.fail(errno);
        }
        if (got == 0) {
            break;
        }
        if (!writeAllAt(output, buffer.data(), static_cast<Size>(got), static_cast<Address>(inputOffset),
                        failure)) {
            return false;
        }
        inputOffset += got;
        remaining -= static_cast<Size>(got);
    }
    end = static_cast<Size>(inputOffset);
    return true;
}

[[nodiscard]] bool lengthOf(int descriptor, Size& length, bool& blockDevice, Failure failure) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return failure.fail(errno);
    }
    blockDevice = S_ISBLK(status.st_mode);
    if (!blockDevice) {
        length = static_cast<Size>(status.st_size);
        return true;
    }
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    if (end < 0) {
        return failure.fail(errno);
    }
    length = static_cast<Size>(end);
    return true;
}

// Copies the whole of input into output from offset 0. Holes of a sparse
// input stay holes (only its data is copied; the length is set at the end),
// so a mostly empty large file costs neither time nor disk space.
bool copyWhole(int input, int output, bool outputIsDevice, Failure failure) {
    Size total = 0;
    bool inputIsDevice = false;
    if (!lengthOf(input, total, inputIsDevice, failure)) {
        return false;
    }
    Size offset = 0;
    Size end = 0;
    while (offset < total) {
        Size dataStart = offset;
        Size dataEnd = total;
        const off_t data = ::lseek(input, static_cast<off_t>(offset), SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            break; // nothing but a hole up to the end
        }
        if (data >= 0) {
            dataStart = static_cast<Size>(data);
            const off_t hole = ::lseek(input, data, SEEK_HOLE);
            dataEnd = hole < 0 ? total : std::min(total, static_cast<Size>(hole));
        }
        if (dataStart >= total) {
            break;
        }
        Size reached = 0;
        if (!copyRange(input, output, dataStart, dataEnd - dataStart, reached, failure)) {
            return false;
        }
        end = reached;
        if (reached < dataEnd) {
            total = reached; // the input shrank while it was copied
            break;
        }
        offset = dataEnd;
    }
    if (outputIsDevice) {
        return true;
    }
    // Sets the length, including a hole at the end.
    if (::ftruncate(output, static_cast<off_t>(std::max(total, end))) != 0) {
        return failure.fail(errno);
    }
    return true;
}

bool writeRuns(int output, const std::vector<ByteRun>& runs, Failure failure) {
    for (const ByteRun& run : runs) {
        if (!writeAllAt(output, run.bytes, run.length, run.address, failure)) {
            return false;
        }
    }
    return true;
}

// Creates a new file with a name of its own in folder; its mode is mode
// less the umask.
int createTemporary(const std::string& folder, const std::string& baseName, mode_t mode, std::string& path,
                    Failure failure) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::string prefix = (folder == "/" ? std::string() : folder) + "/.";
    std::string stem = prefix + baseName + ".tav-";
    if (stem.size() + 12 > LONGEST_PATH || baseName.size() + 16 > NAME_MAX) {
        stem = prefix + "tav-";
    }
    if (stem.size() + 12 > LONGEST_PATH) {
        failure.fail(ENAMETOOLONG);
        return -1;
    }
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stem;
        for (int index = 0; index < 10; ++index) {
            candidate += DIGITS[random() % 36];
        }
        const int descriptor = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            path = candidate;
            return descriptor;
        }
        if (errno != EEXIST) {
            failure.fail(errno);
            return -1;
        }
    }
    failure.fail(EEXIST);
    return -1;
}

std::unique_ptr<FileSource> saveOntoDevice(const std::string& target, const struct stat& targetStatus,
                                           const FileSource* original, const std::vector<ByteRun>& runs,
                                           Failure failure) {
    const int output = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (output < 0) {
        failure.fail(errno);
        return nullptr;
    }
    // Editing a disk and saving onto it writes the patches alone.
    bool sameDevice = false;
    if (original != nullptr) {
        struct stat originalStatus {};
        sameDevice = ::fstat(original->descriptor(), &originalStatus) == 0 &&
                     S_ISBLK(originalStatus.st_mode) && originalStatus.st_rdev == targetStatus.st_rdev;
    }
    bool written =
        original == nullptr || sameDevice || copyWhole(original->descriptor(), output, true, failure);
    written = written && writeRuns(output, runs, failure);
    if (written && ::fsync(output) != 0) {
        written = failure.fail(errno);
    }
    if (::close(output) != 0 && written) {
        written = failure.fail(errno);
    }
    if (!written) {
        return nullptr;
    }
    return FileSource::open(target, failure.text);
}

} // namespace

std::unique_ptr<FileSource> saveFile(const std::string& requestedTarget, const FileSource* original,
                                     const std::vector<ByteRun>& runs, std::string& error) {
    Failure failure{error};
    if (requestedTarget.empty()) {
        failure.fail(ENOENT);
        return nullptr;
    }
    if (requestedTarget.size() > LONGEST_PATH) {
        failure.fail(ENAMETOOLONG);
        return nullptr;
    }
    // A symbolic link is saved through: the file it names is replaced and the
    // link stays.
    const std::string target = resolveLinkTarget(requestedTarget);
    struct stat targetStatus {};
    bool targetExists = false;
    if (::stat(target.c_str(), &targetStatus) == 0) {
        targetExists = true;
        if (S_ISBLK(targetStatus.st_mode)) {
            return saveOntoDevice(target, targetStatus, original, runs, failure);
        }
        if (S_ISDIR(targetStatus.st_mode)) {
            failure.fail(EISDIR);
            return nullptr;
        }
        if (!S_ISREG(targetStatus.st_mode)) {
            error = "Not a file or a disk";
            return nullptr;
        }
    } else if (errno != ENOENT) {
        failure.fail(errno);
        return nullptr;
    }

    // A replaced file is private until it has the target's mode. A new one
    // is a patched copy: it keeps the original's permission bits (a patched
    // program stays runnable) with write for the owner, less the umask; one
    // without an original gets rw for everyone the umask allows.
    mode_t creationMode = 0666;
    if (targetExists) {
        creationMode = 0600;
    } else if (struct stat originalStatus{};
               original != nullptr && ::fstat(original->descriptor(), &originalStatus) == 0 &&
               S_ISREG(originalStatus.st_mode)) {
        creationMode = (originalStatus.st_mode & 0777) | S_IWUSR;
    }
    std::string temporaryPath;
    const int output =
        createTemporary(folderOf(target), baseNameOf(target), creationMode, temporaryPath, failure);
    if (output < 0) {
        return nullptr;
    }
    auto abandon = [&]() -> std::unique_ptr<FileSource> {
        ::close(output);
        ::unlink(temporaryPath.c_str());
        return nullptr;
    };

    // The original's bytes first; when there is none or it cannot be read,
    // the existing target's, so that the patches land on what was there.
    std::string copyError;
    bool copied = original != nullptr && copyWhole(original->descriptor(), output, false, Failure{copyError});
    if (!copied && targetExists) {
        if (::ftruncate(output, 0) != 0) {
            failure.fail(errno);
            return abandon();
        }
        const int existing = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (existing < 0) {
            failure.fail(errno);
            return abandon();
        }
        copied = copyWhole(existing, output, false, failure);
        ::close(existing);
        if (!copied) {
            return abandon();
        }
    } else if (!copied && original != nullptr) {
        // Patches alone would pass for the whole file: refuse instead.
        error = copyError;
        return abandon();
    }

    if (!writeRuns(output, runs, failure)) {
        return abandon();
    }
    if (targetExists) {
        // Ownership is kept where the system lets us (root saving another
        // user's file); the mode always.
        if (::fchown(output, targetStatus.st_uid, targetStatus.st_gid) != 0) {
            (void)::fchown(output, static_cast<uid_t>(-1), targetStatus.st_gid);
        }
        if (::fchmod(output, targetStatus.st_mode & 07777) != 0) {
            failure.fail(errno);
            return abandon();
        }
    }
    if (::fsync(output) != 0) {
        failure.fail(errno);
        return abandon();
    }

    // Opened before the rename, so the source is the very file that lands at
    // the target even if something else moves in there right after.
    auto saved = FileSource::open(temporaryPath, error);
    if (saved == nullptr) {
        return abandon();
    }
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        failure.fail(errno);
        return abandon();
    }
    ::close(output);
    syncFolderOf(target);
    return saved;
}

} // namespace tav
