#include "source/safe_save.h"

#include "source/descriptor.h"
#include "source/descriptor_io.h"
#include "source/file_paths.h"
#include "source/temporary_file.h"
#include "source/work_progress.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <optional>

namespace tav {
namespace {

constexpr std::size_t LONGEST_PATH = PATH_MAX - 1;
// The piece a plain copy moves at a time where the kernel cannot copy.
constexpr Size COPY_PIECE = Size{1} << 20;
// How much the kernel copies before its write to the disk is started.
constexpr Size WRITE_BACK_STEP = Size{32} << 20;

// The bytes copied or written between two looks at the progress.
constexpr Size SAVE_STEP = Size{64} << 20;

// Remembers the first failure of a step as the system's words, and counts
// the bytes done on the save's progress, if it has one: a cancel there is
// one more failure, so the temporary file goes as after any other.
struct Failure {
    std::string& text;
    WorkProgress* progress = nullptr;
    bool fail(int errorNumber) {
        text = std::strerror(errorNumber);
        return false;
    }
    bool advance(Size bytes) { return advanceProgress(progress, bytes) || fail(ECANCELED); }
    [[nodiscard]] bool cancelled() const { return progress != nullptr && progress->cancelled(); }
};

bool writeAllAt(int descriptor, const Byte* bytes, Size length, Address offset, Failure failure) {
    if (offset > LARGEST_OFFSET || length > LARGEST_OFFSET - offset) {
        return failure.fail(EFBIG);
    }
    // A write that lands nothing means the disk is full.
    const int error = writeAt(descriptor, offset, length, bytes, ENOSPC);
    return error == 0 || failure.fail(error);
}

// Asks the kernel to start writing [offset, offset + length) of output to
// the disk now, without waiting for it. The copy goes on meanwhile, so that
// the disk works while the copy does and the sync before the rename finds
// little left to write: a save then costs about the longer of the two, not
// their sum. Only a hint: the sync still makes the data durable, and a file
// system without it loses nothing.
void startWriteBack(int output, Size offset, Size length) {
    (void)::sync_file_range(output, static_cast<off_t>(offset), static_cast<off_t>(length),
                            SYNC_FILE_RANGE_WRITE);
}

// Starts the write to the disk of what a long run of writes has put in
// output, a step at a time (see startWriteBack): the copy's plain loop and
// a streamed fill write a piece at a time, far less than a step.
class WriteBackPacer {
public:
    explicit WriteBackPacer(int output) : output_(output) {}

    // Called after [offset, offset + length) was written.
    void wrote(Size offset, Size length) {
        if (offset != start_ + pending_) {
            start_ = offset;
            pending_ = 0;
        }
        pending_ += length;
        if (pending_ >= WRITE_BACK_STEP) {
            startWriteBack(output_, start_, pending_);
            start_ += pending_;
            pending_ = 0;
        }
    }

private:
    int output_;
    Size start_ = 0;
    Size pending_ = 0;
};

// Copies [start, start + length) from input to the same offsets of output
// and sets end to where the input ended (sooner when it shrank meanwhile).
bool copyRange(int input, int output, Size start, Size length, Size& end, Failure failure) {
    auto inputOffset = static_cast<off_t>(start);
    auto outputOffset = static_cast<off_t>(start);
    Size remaining = length;
    // copy_file_range shares blocks where the file system can (a reflink)
    // and copies inside the kernel elsewhere; where it is refused (another
    // file system on old kernels, a device) plain reads and writes take over.
    while (remaining > 0) {
        const ssize_t done = ::copy_file_range(input, &inputOffset, output, &outputOffset,
                                               std::min(remaining, WRITE_BACK_STEP), 0);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            break;
        }
        startWriteBack(output, static_cast<Size>(outputOffset) - static_cast<Size>(done),
                       static_cast<Size>(done));
        remaining -= static_cast<Size>(done);
        if (!failure.advance(static_cast<Size>(done))) {
            return false;
        }
    }
    std::vector<Byte> buffer;
    auto offset = static_cast<Size>(inputOffset);
    WriteBackPacer pacer(output);
    while (remaining > 0) {
        if (buffer.empty()) {
            buffer.resize(COPY_PIECE);
        }
        int readError = 0;
        const Size got = readAt(input, offset, std::min(remaining, COPY_PIECE), buffer.data(), &readError);
        if (readError != 0) {
            return failure.fail(readError);
        }
        if (got == 0) {
            break;
        }
        if (!writeAllAt(output, buffer.data(), got, offset, failure) || !failure.advance(got)) {
            return false;
        }
        pacer.wrote(offset, got);
        offset += got;
        remaining -= got;
    }
    end = offset;
    return true;
}

[[nodiscard]] bool lengthOf(int descriptor, Size& length, Failure failure) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return failure.fail(errno);
    }
    if (!S_ISBLK(status.st_mode)) {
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
    if (!lengthOf(input, total, failure)) {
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
        // A hole costs nothing, but counts as done.
        if (!failure.advance(dataStart - offset)) {
            return false;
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
    // A hole up to the end counts as done too.
    if (!failure.advance(total > offset ? total - offset : 0)) {
        return false;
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

// A repeated pattern is laid out in a buffer of about this size and written
// from there piece by piece, so a fill of any length costs little memory.
constexpr Size REPEAT_PIECE = Size{1} << 20;

bool writeRepeated(int output, const ByteRun& run, Failure failure) {
    if (run.address > LARGEST_OFFSET || run.length > LARGEST_OFFSET - run.address) {
        return failure.fail(EFBIG);
    }
    const Size period = run.patternLength;
    const Size piece = std::min(run.length, std::max<Size>(REPEAT_PIECE / period, 1) * period);
    std::vector<Byte> buffer;
    try {
        buffer.resize(static_cast<std::size_t>(piece));
    } catch (const std::bad_alloc&) {
        return failure.fail(ENOMEM);
    }
    for (Size offset = 0; offset < piece; offset += period) {
        std::memcpy(buffer.data() + offset, run.bytes, std::min(period, piece - offset));
    }
    WriteBackPacer pacer(output);
    for (Size offset = 0; offset < run.length; offset += piece) {
        const Size count = std::min(piece, run.length - offset);
        if (!writeAllAt(output, buffer.data(), count, run.address + offset, failure) ||
            !failure.advance(count)) {
            return false;
        }
        pacer.wrote(run.address + offset, count);
    }
    return true;
}

// A run of plain bytes, a step at a time.
bool writePlain(int output, const ByteRun& run, Failure failure) {
    Size offset = 0;
    do {
        const Size count = std::min(SAVE_STEP, run.length - offset);
        if (!writeAllAt(output, run.bytes + offset, count, run.address + offset, failure) ||
            !failure.advance(count)) {
            return false;
        }
        offset += count;
    } while (offset < run.length);
    return true;
}

bool writeRuns(int output, const std::vector<ByteRun>& runs, Failure failure) {
    for (const ByteRun& run : runs) {
        const bool written = run.patternLength != 0 && run.patternLength < run.length
                                 ? writeRepeated(output, run, failure)
                                 : writePlain(output, run, failure);
        if (!written) {
            return false;
        }
    }
    return true;
}

bool sync(int output, Failure failure) {
    return ::fsync(output) == 0 || failure.fail(errno);
}

std::unique_ptr<FileSource> saveOntoDevice(const std::string& target, const struct stat& targetStatus,
                                           const FileSource* original, const std::vector<ByteRun>& runs,
                                           Failure failure) {
    Descriptor output(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (!output.valid()) {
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
    const bool written = (original == nullptr || sameDevice ||
                          copyWhole(original->descriptor(), output.get(), true, failure)) &&
                         writeRuns(output.get(), runs, failure) && sync(output.get(), failure);
    if (!written) {
        return nullptr;
    }
    if (const int closeError = output.close(); closeError != 0) {
        failure.fail(closeError);
        return nullptr;
    }
    return FileSource::open(target, failure.text);
}

// What stands at the target before the save.
struct ExistingTarget {
    bool exists = false;
    struct stat status {};
};

// A replaced file is private until it has the target's mode. A new one is a
// patched copy: it keeps the original's permission bits (a patched program
// stays runnable) with write for the owner, less the umask; one without an
// original gets rw for everyone the umask allows.
mode_t creationMode(const ExistingTarget& existing, const FileSource* original) {
    if (existing.exists) {
        return 0600;
    }
    struct stat originalStatus {};
    if (original != nullptr && ::fstat(original->descriptor(), &originalStatus) == 0 &&
        S_ISREG(originalStatus.st_mode)) {
        return (originalStatus.st_mode & 0777) | S_IWUSR;
    }
    return 0666;
}

// The bytes the patches land on: the original's; when there is none or it
// cannot be read, the existing target's.
bool copyBase(int output, const std::string& target, const ExistingTarget& existing,
              const FileSource* original, SaveBase base, Failure failure) {
    if (original == nullptr && base == SaveBase::Replace) {
        return true;
    }
    std::string copyError;
    if (original != nullptr &&
        copyWhole(original->descriptor(), output, false, Failure{copyError, failure.progress})) {
        return true;
    }
    if (failure.cancelled()) {
        failure.text = copyError;
        return false;
    }
    if (!existing.exists) {
        if (original == nullptr) {
            return true;
        }
        // Patches alone would pass for the whole file: refuse instead.
        failure.text = copyError;
        return false;
    }
    if (::ftruncate(output, 0) != 0) {
        return failure.fail(errno);
    }
    const Descriptor old(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!old.valid()) {
        return failure.fail(errno);
    }
    return copyWhole(old.get(), output, false, failure);
}

// Ownership is kept where the system lets us (root saving another user's
// file); the mode always.
bool takeOverOwnerAndMode(int output, const ExistingTarget& existing, Failure failure) {
    if (!existing.exists) {
        return true;
    }
    if (::fchown(output, existing.status.st_uid, existing.status.st_gid) != 0) {
        (void)::fchown(output, static_cast<uid_t>(-1), existing.status.st_gid);
    }
    return ::fchmod(output, existing.status.st_mode & 07777) == 0 || failure.fail(errno);
}

// What stands in the way of saving over an existing target that is not a
// disk, or nothing. The target is refused as writing it in place would be:
// a write-protected file stays (root keeps what the system allows root),
// and only a regular file of a real file system is replaced.
std::optional<std::string> refusalOfTarget(const std::string& target, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return target + " is a folder";
    }
    struct statfs fileSystem {};
    const bool pseudoFile = ::statfs(target.c_str(), &fileSystem) == 0 &&
                            (fileSystem.f_type == PROC_SUPER_MAGIC || fileSystem.f_type == SYSFS_MAGIC);
    if (!S_ISREG(status.st_mode) || pseudoFile) {
        return target + " is not a regular file";
    }
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

// Puts the finished temporary file at its target and returns it opened as a
// source. It is opened before it is renamed, so the source is the very file
// that lands at the target even if something else moves in right after.
std::unique_ptr<FileSource> putInPlace(TemporaryFile& temporary, Failure failure) {
    int errorNumber = 0;
    Descriptor reading = temporary.openForReading(errorNumber);
    if (!reading.valid()) {
        failure.fail(errorNumber);
        return nullptr;
    }
    auto saved = FileSource::adopt(reading.release(), failure.text);
    if (saved == nullptr) {
        return nullptr;
    }
    if (const int keepError = temporary.keep(); keepError != 0) {
        failure.text =
            "Cannot put the file in place as " + temporary.target() + ": " + std::strerror(keepError);
        return nullptr;
    }
    syncFolderOf(temporary.target());
    return saved;
}

} // namespace

std::unique_ptr<FileSource> saveFile(const std::string& requestedTarget, const FileSource* original,
                                     const std::vector<ByteRun>& runs, std::string& error, SaveBase base,
                                     WorkProgress* progress) {
    Failure failure{error, progress};
    if (requestedTarget.empty()) {
        error = "There is no file name to save to";
        return nullptr;
    }
    if (requestedTarget.size() > LONGEST_PATH) {
        failure.fail(ENAMETOOLONG);
        return nullptr;
    }
    // A symbolic link is saved through: the file it names is replaced and the
    // link stays.
    const std::string target = resolveLinkTarget(requestedTarget);
    ExistingTarget existing;
    if (::stat(target.c_str(), &existing.status) == 0) {
        existing.exists = true;
        if (S_ISBLK(existing.status.st_mode) && base == SaveBase::Underlay) {
            // Written in place: stopping halfway would leave the disk half
            // saved, so this save takes no cancel.
            return saveOntoDevice(target, existing.status, original, runs, Failure{error});
        }
        if (auto refusal = refusalOfTarget(target, existing.status)) {
            error = std::move(*refusal);
            return nullptr;
        }
    } else if (errno != ENOENT) {
        error = target + ": " + std::strerror(errno);
        return nullptr;
    }

    int createError = 0;
    std::optional<TemporaryFile> temporary =
        TemporaryFile::create(target, creationMode(existing, original), createError);
    if (!temporary) {
        error = "Cannot create a file in the folder " + folderOf(target) + ": " + std::strerror(createError);
        return nullptr;
    }
    const int output = temporary->descriptor();
    // A cancel after the sync still stops the save: the target changes only
    // with the rename.
    if (!copyBase(output, target, existing, original, base, failure) || !writeRuns(output, runs, failure) ||
        !takeOverOwnerAndMode(output, existing, failure) || !sync(output, failure) || !failure.advance(0)) {
        return nullptr;
    }
    return putInPlace(*temporary, failure);
}

} // namespace tav
