#include "source/safe_save.h"

#include "source/descriptor.h"
#include "source/descriptor_io.h"
#include "source/file_paths.h"
#include "source/own_folder.h"
#include "source/temporary_file.h"
#include "source/work_progress.h"
#include "source/system_limits.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace tav {
namespace {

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
    // The file a failure is about, named before the system's reason.
    std::string subject{};
    // Where the error number of the last failure goes, when somebody asks.
    int* number = nullptr;
    bool fail(int errorNumber) {
        if (number != nullptr) {
            *number = errorNumber;
        }
        text = subject.empty() ? std::string(std::strerror(errorNumber))
                               : subject + ": " + std::strerror(errorNumber);
        return false;
    }
    // The request's watcher of the steps, when it has one.
    const std::function<void(Size)>* stepDone = nullptr;
    bool advance(Size bytes) {
        if (stepDone != nullptr && *stepDone) {
            (*stepDone)(bytes);
        }
        return advanceProgress(progress, bytes) || fail(ECANCELED);
    }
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

// Copies [from, from + length) of input to output from offset to on and
// sets copied to the bytes copied (fewer when the input ends sooner).
bool copyBetween(int input, int output, Size from, Size to, Size length, Size& copied, Failure failure) {
    auto inputOffset = static_cast<off_t>(from);
    auto outputOffset = static_cast<off_t>(to);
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
    WriteBackPacer pacer(output);
    while (remaining > 0) {
        if (buffer.empty()) {
            buffer.resize(COPY_PIECE);
        }
        int readError = 0;
        const Size got = readAt(input, static_cast<Size>(inputOffset), std::min(remaining, COPY_PIECE),
                                buffer.data(), &readError);
        if (readError != 0) {
            return failure.fail(readError);
        }
        if (got == 0) {
            break;
        }
        if (!writeAllAt(output, buffer.data(), got, static_cast<Size>(outputOffset), failure) ||
            !failure.advance(got)) {
            return false;
        }
        pacer.wrote(static_cast<Size>(outputOffset), got);
        inputOffset += static_cast<off_t>(got);
        outputOffset += static_cast<off_t>(got);
        remaining -= got;
    }
    copied = length - remaining;
    return true;
}

// Copies [start, start + length) from input to the same offsets of output
// and sets end to where the input ended (sooner when it shrank meanwhile).
bool copyRange(int input, int output, Size start, Size length, Size& end, Failure failure) {
    Size copied = 0;
    if (!copyBetween(input, output, start, start, length, copied, std::move(failure))) {
        return false;
    }
    end = start + copied;
    return true;
}

// Copies length bytes of input from offset from to offset to of output; a
// file that ends sooner fails the copy (it was cut short meanwhile).
bool copyShifted(int input, int output, Size from, Size to, Size length, Failure failure) {
    Size copied = 0;
    if (!copyBetween(input, output, from, to, length, copied, failure)) {
        return false;
    }
    if (copied < length) {
        failure.text = failure.subject + " was cut short while it was saved";
        return false;
    }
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

// The range of bytes a copy missed, as a message says it: "0x80001-0xFFFFF".
std::string rangeText(Size from, Size end) {
    char text[64];
    std::snprintf(text, sizeof text, "0x%llX-0x%llX", static_cast<unsigned long long>(from),
                  static_cast<unsigned long long>(end - 1));
    return text;
}

// A stretch of a file's data between two holes.
struct DataStretch {
    Size start = 0;
    Size end = 0;
};

// The first stretch of input's data in [offset, end), holes before it
// skipped where the file system tells them (SEEK_DATA, SEEK_HOLE; one that
// cannot tells all as data). None where only a hole is left up to end.
std::optional<DataStretch> nextData(int input, Size offset, Size end) {
    DataStretch stretch{offset, end};
    const off_t data = ::lseek(input, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0 && errno == ENXIO) {
        return std::nullopt;
    }
    if (data >= 0) {
        stretch.start = static_cast<Size>(data);
        const off_t hole = ::lseek(input, data, SEEK_HOLE);
        stretch.end = hole < 0 ? end : std::min(end, static_cast<Size>(hole));
    }
    if (stretch.start >= end) {
        return std::nullopt;
    }
    return stretch;
}

// Copies input into output from offset 0: its first expected bytes when
// given (what the buffer showed of it; bytes it gained since are not
// copied, and a file cut short since fails the copy), else all it holds.
// Holes of a sparse input stay holes (only its data is copied; the length
// is set at the end), so a mostly empty large file costs neither time nor
// disk space.
bool copyWhole(int input, int output, bool outputIsDevice, Failure failure,
               std::optional<Size> expected = std::nullopt) {
    Size total = 0;
    if (!lengthOf(input, total, failure)) {
        return false;
    }
    if (expected && total < *expected) {
        failure.text = failure.subject + " no longer holds bytes " + rangeText(total, *expected) +
                       ": another program cut it short since it was opened";
        return false;
    }
    if (expected) {
        total = *expected;
    }
    Size offset = 0;
    Size end = 0;
    while (offset < total) {
        const std::optional<DataStretch> stretch = nextData(input, offset, total);
        if (!stretch) {
            break; // nothing but a hole up to the end
        }
        const Size dataStart = stretch->start;
        const Size dataEnd = stretch->end;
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
            if (expected) {
                failure.text = failure.subject + " no longer holds bytes " + rangeText(reached, *expected) +
                               ": another program cut it short while it was saved";
                return false;
            }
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

// Copies each stretch of input to its place in output, its holes kept
// (only data is copied), and sets output's length to length. The input must
// still hold expected bytes, as copyWhole checks.
bool copyMoved(int input, int output, const std::vector<MovedStretch>& stretches, Size length, Size expected,
               Failure failure) {
    Size total = 0;
    if (!lengthOf(input, total, failure)) {
        return false;
    }
    if (total < expected) {
        failure.text = failure.subject + " no longer holds bytes " + rangeText(total, expected) +
                       ": another program cut it short since it was opened";
        return false;
    }
    for (const MovedStretch& stretch : stretches) {
        Size offset = stretch.from;
        const Size end = stretch.from + stretch.length;
        while (offset < end) {
            const std::optional<DataStretch> data = nextData(input, offset, end);
            if (!data) {
                break; // a hole to the stretch's end
            }
            const Size dataStart = data->start;
            const Size dataEnd = data->end;
            if (!failure.advance(dataStart - offset)) {
                return false;
            }
            if (!copyShifted(input, output, dataStart, stretch.to + (dataStart - stretch.from),
                             dataEnd - dataStart, failure)) {
                return false;
            }
            offset = dataEnd;
        }
        if (!failure.advance(end > offset ? end - offset : 0)) {
            return false;
        }
    }
    if (::ftruncate(output, static_cast<off_t>(length)) != 0) {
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

// Short runs that follow one another in rising order, close together (a
// script's scattered one-byte writes), are laid over the target's bytes in
// memory a window at a time: one read and one write for the window instead
// of a write each, which the file system would make a read of the block
// and a write of it for every byte. Each run is one this long at most.
constexpr Size GATHERED_RUN = 4096;
constexpr Size GATHER_WINDOW = Size{1} << 20;

// How many runs from first on share one window: each short, each after the
// one before and none reaching past first's address + GATHER_WINDOW.
std::size_t gatherable(const std::vector<ByteRun>& runs, std::size_t first) {
    const Address start = runs[first].address;
    Address end = start; // past the bytes taken so far
    std::size_t next = first;
    for (; next < runs.size(); ++next) {
        const ByteRun& run = runs[next];
        if (run.length > GATHERED_RUN || run.address < end || run.address > LARGEST_OFFSET ||
            run.address - start > GATHER_WINDOW - run.length) {
            break;
        }
        end = run.address + run.length;
    }
    return next - first;
}

enum class Gathered { Written, Failed, Unreadable };

// Reads the window under count runs from first, lays them over it and
// writes it back. Unreadable, with nothing written, when the target cannot
// be read (a disk opened for writing only) or the window has no memory.
Gathered writeGathered(int output, const std::vector<ByteRun>& runs, std::size_t first, std::size_t count,
                       std::vector<Byte>& window, Failure failure) {
    const Address start = runs[first].address;
    const ByteRun& last = runs[first + count - 1];
    const Size length = last.address + last.length - start;
    try {
        window.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return Gathered::Unreadable;
    }
    Size got = 0;
    while (got < length) {
        const ssize_t done =
            ::pread(output, window.data() + got, length - got, static_cast<off_t>(start + got));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done < 0) {
            return Gathered::Unreadable;
        }
        if (done == 0) {
            break; // past the end, where the write grows the file: zeros, as a hole reads
        }
        got += static_cast<Size>(done);
    }
    std::fill(window.begin() + static_cast<std::ptrdiff_t>(got), window.end(), Byte{0});
    Size laid = 0;
    for (std::size_t index = first; index < first + count; ++index) {
        const ByteRun& run = runs[index];
        const Size period =
            run.patternLength != 0 && run.patternLength < run.length ? run.patternLength : run.length;
        for (Size offset = 0; offset < run.length; offset += period) {
            std::memcpy(window.data() + (run.address - start) + offset, run.bytes,
                        std::min(period, run.length - offset));
        }
        laid += run.length;
    }
    return writeAllAt(output, window.data(), length, start, failure) && failure.advance(laid)
               ? Gathered::Written
               : Gathered::Failed;
}

// The piece of a shown stretch worked out and written at a time: small
// enough to stay in the processor's cache between the read, the combining
// and the write (8 MiB pieces made the save half as fast), large enough
// that the system calls cost little beside the bytes.
constexpr Size SHOWN_PIECE = Size{256} << 10;
// How many pieces the reading thread may work out ahead of the writes.
constexpr std::size_t SHOWN_AHEAD = 4;

// Walks the request's shown stretches a piece at a time, in order.
class ShownPieces {
public:
    explicit ShownPieces(const std::vector<ShownStretch>& stretches) : stretches_(stretches) {}

    // The next piece into piece; false after the last.
    bool next(ShownStretch& piece) {
        while (stretch_ < stretches_.size() && offset_ >= stretches_[stretch_].length) {
            ++stretch_;
            offset_ = 0;
        }
        if (stretch_ == stretches_.size()) {
            return false;
        }
        const ShownStretch& stretch = stretches_[stretch_];
        piece = {stretch.to + offset_, std::min(SHOWN_PIECE, stretch.length - offset_)};
        offset_ += piece.length;
        return true;
    }

private:
    const std::vector<ShownStretch>& stretches_;
    std::size_t stretch_ = 0;
    Size offset_ = 0;
};

// Each shown stretch, as the request's reader works its bytes out. The
// reader runs on a thread of its own a few pieces ahead of the writes, so
// that reading and combining the bytes takes no time beside writing them,
// the one step a copy has; without the thread it runs between the writes.
bool writeShown(int output, const SaveRequest& request, Failure failure) {
    if (request.shown.empty()) {
        return true;
    }
    std::array<std::vector<Byte>, SHOWN_AHEAD> buffers;
    try {
        for (std::vector<Byte>& buffer : buffers) {
            buffer.resize(static_cast<std::size_t>(SHOWN_PIECE));
        }
    } catch (const std::bad_alloc&) {
        return failure.fail(ENOMEM);
    }
    // made and written count pieces; a piece's buffer is its count modulo
    // SHOWN_AHEAD, free again once the piece SHOWN_AHEAD before it was written.
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t made = 0;
    std::size_t written = 0;
    bool unreadable = false;
    bool stopped = false;
    const auto makeAll = [&] {
        ShownPieces pieces(request.shown);
        ShownStretch piece;
        for (std::size_t index = 0; pieces.next(piece); ++index) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopped || index - written < SHOWN_AHEAD; });
                if (stopped) {
                    return;
                }
            }
            const bool read = request.readShown(piece.to, piece.length, buffers[index % SHOWN_AHEAD].data());
            const std::lock_guard lock(mutex);
            unreadable = !read;
            made += read ? 1 : 0;
            changed.notify_all();
            if (!read) {
                return;
            }
        }
    };
    std::thread reader;
    try {
        reader = std::thread(makeAll);
    } catch (const std::system_error&) {
        // No thread: each piece is made right before it is written.
    }
    WriteBackPacer pacer(output);
    ShownPieces pieces(request.shown);
    ShownStretch piece;
    bool good = true;
    for (std::size_t index = 0; good && pieces.next(piece); ++index) {
        Byte* const bytes = buffers[index % SHOWN_AHEAD].data();
        bool read = true;
        if (reader.joinable()) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return made > index || unreadable; });
            read = made > index;
        } else {
            read = request.readShown(piece.to, piece.length, bytes);
        }
        if (!read) {
            failure.text =
                (request.originalName.empty() ? std::string("The original file") : request.originalName) +
                " could not be read while it was saved (cut short, or a read failed)";
            good = false;
        } else {
            good =
                writeAllAt(output, bytes, piece.length, piece.to, failure) && failure.advance(piece.length);
            pacer.wrote(piece.to, piece.length);
        }
        const std::lock_guard lock(mutex);
        ++written;
        stopped = !good;
        changed.notify_all();
    }
    if (reader.joinable()) {
        reader.join();
    }
    return good;
}

bool writeRuns(int output, const std::vector<ByteRun>& runs, Failure failure) {
    int errorNumber = 0;
    failure.number = &errorNumber;
    std::vector<Byte> window;
    bool gathering = true;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const ByteRun& run = runs[index];
        const std::size_t together = gathering ? gatherable(runs, index) : 1;
        if (together > 1) {
            const Gathered gathered = writeGathered(output, runs, index, together, window, failure);
            if (gathered == Gathered::Written) {
                index += together - 1;
                continue;
            }
            if (gathered == Gathered::Failed) {
                return false;
            }
            gathering = false;
        }
        const bool written = run.patternLength != 0 && run.patternLength < run.length
                                 ? writeRepeated(output, run, failure)
                                 : writePlain(output, run, failure);
        if (!written) {
            // The file is too large only because of this patch: say which.
            if (errorNumber == EFBIG) {
                char where[96];
                std::snprintf(where, sizeof where, "The patch at offset 0x%llX (%llu bytes)",
                              static_cast<unsigned long long>(run.address),
                              static_cast<unsigned long long>(run.length));
                failure.text = std::string(where) + " lies past the largest file " +
                               (failure.subject.empty() ? std::string("the file system") : failure.subject) +
                               " can be: " + std::strerror(EFBIG);
            }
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
                                           const SaveRequest& request, Failure failure) {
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
                         writeShown(output.get(), request, failure) &&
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

// The bytes the patches land on: the original's as the buffer showed them;
// without an original, the existing target's (or nothing). An original
// that cannot be copied fails the save: laying the patches over whatever
// the target held would pass another file's bytes off as this one's.
bool copyBase(int output, const std::string& target, const ExistingTarget& existing,
              const FileSource* original, const SaveRequest& request, Failure failure) {
    const std::string& originalName = request.originalName;
    const SaveBase base = request.base;
    if (request.moved || request.laidOut) {
        if (original == nullptr) {
            return ::ftruncate(output, static_cast<off_t>(request.length)) == 0 || failure.fail(errno);
        }
        Failure copying = failure;
        copying.subject = originalName.empty() ? std::string("the original file") : originalName;
        return copyMoved(original->descriptor(), output, request.stretches, request.length,
                         original->length(), copying);
    }
    if (original != nullptr) {
        Failure copying = failure;
        copying.subject = originalName.empty() ? std::string("the original file") : originalName;
        return copyWhole(original->descriptor(), output, false, copying, original->length());
    }
    if (base == SaveBase::Replace || !existing.exists) {
        return true;
    }
    const Descriptor old(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!old.valid()) {
        return failure.fail(errno);
    }
    Failure copying = failure;
    copying.subject = target;
    return copyWhole(old.get(), output, false, copying);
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
        return target + ": " + std::strerror(errno);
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

// How the file at originalName differs from the identity it had when the
// save began, as a sentence; empty while it is the same (or nothing was given).
std::string changeOfOriginal(const FileSource* original, const SaveRequest& request) {
    if (original == nullptr || !request.originalIdentity || request.originalName.empty()) {
        return {};
    }
    const FileIdentity& before = *request.originalIdentity;
    const std::optional<FileIdentity> now = fileIdentityAt(request.originalName);
    std::string what;
    if (!now) {
        what = "it was deleted";
    } else if (now->device != before.device || now->inode != before.inode) {
        what = "another file was moved over it";
    } else if (now->size != before.size) {
        what = "its size went from " + std::to_string(before.size) + " to " + std::to_string(now->size) +
               " bytes";
    } else if (!(*now == before)) {
        what = "another program wrote it";
    } else {
        return {};
    }
    return request.originalName + " changed on disk while it was being saved (" + what +
           "); the saved copy was not put in place";
}

// What replacing the existing target by a new file would lose that the
// user may want kept: its other names, or its owner; empty when nothing.
std::string whatReplacingLoses(int output, const std::string& target, const ExistingTarget& existing) {
    std::string loss;
    if (existing.status.st_nlink > 1) {
        loss = target + " has " + std::to_string(existing.status.st_nlink) +
               " names (hard links): a new file would take only this one, and the others would keep the "
               "old bytes";
    }
    // The new file is still empty: giving it away costs nothing, and tells
    // whether the system lets us.
    if (::fchown(output, existing.status.st_uid, existing.status.st_gid) != 0) {
        const std::string owner = existing.status.st_uid != ::geteuid()
                                      ? "the user " + userName(existing.status.st_uid)
                                      : "the group " + std::to_string(existing.status.st_gid);
        loss += (loss.empty() ? target : std::string(";")) + " belongs to " + owner +
                ": a new file would belong to you";
    }
    return loss;
}

// The extended attributes of the existing target, ACLs included (they are
// attributes too), copied to the new file. The security namespace is the
// system's to label: what it refuses there is left to it.
bool copyAttributes(const std::string& target, const ExistingTarget& existing, int output, Failure failure) {
    if (!existing.exists) {
        return true;
    }
    const Descriptor old(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!old.valid()) {
        return failure.fail(errno);
    }
    const ssize_t listLength = ::flistxattr(old.get(), nullptr, 0);
    if (listLength <= 0) {
        return true; // none, or a file system without them
    }
    std::vector<char> names(static_cast<std::size_t>(listLength));
    const ssize_t got = ::flistxattr(old.get(), names.data(), names.size());
    if (got < 0) {
        return failure.fail(errno);
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        const ssize_t valueLength = ::fgetxattr(old.get(), name.c_str(), nullptr, 0);
        if (valueLength < 0) {
            continue;
        }
        std::vector<char> value(static_cast<std::size_t>(valueLength));
        const ssize_t read = ::fgetxattr(old.get(), name.c_str(), value.data(), value.size());
        if (read < 0) {
            continue;
        }
        if (::fsetxattr(output, name.c_str(), value.data(), static_cast<std::size_t>(read), 0) != 0 &&
            !name.starts_with("security.")) {
            // Built once, as the copy gives up.
            // NOLINTNEXTLINE(performance-inefficient-string-concatenation)
            failure.text = "Cannot copy the attribute " + name + " of " + target +
                           " to the saved file: " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Writes the target in place, so that it keeps its other names and its
// owner. Not atomic: a backup copy of the target is made beside it first
// and stays until the new bytes are synced, and a failure halfway says
// where it is.
std::unique_ptr<FileSource> saveInPlace(const std::string& target, const FileSource* original,
                                        const SaveRequest& request, const std::vector<ByteRun>& runs,
                                        Failure failure) {
    Descriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0) {
        failure.fail(errno);
        return nullptr;
    }
    if (const std::string change = changeOfOriginal(original, request); !change.empty()) {
        failure.text = change;
        return nullptr;
    }
    const std::string backup = target + ".tav-backup";
    Descriptor copy(::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!copy.valid()) {
        failure.text = "Cannot make the backup copy " + backup + ": " + std::strerror(errno);
        return nullptr;
    }
    Failure backingUp = failure;
    backingUp.progress = nullptr;
    if (!copyWhole(file.get(), copy.get(), false, backingUp) || !sync(copy.get(), backingUp)) {
        ::unlink(backup.c_str());
        return nullptr;
    }
    syncFolderOf(backup);
    // The original is this very file when a buffer is saved back to it:
    // its bytes are already there.
    struct stat originalStatus {};
    const bool sameFile = original != nullptr && ::fstat(original->descriptor(), &originalStatus) == 0 &&
                          originalStatus.st_dev == status.st_dev && originalStatus.st_ino == status.st_ino;
    Size length = original != nullptr ? original->length() : static_cast<Size>(status.st_size);
    for (const ByteRun& run : runs) {
        length = std::max(length, run.address + run.length);
    }
    if (request.laidOut) {
        length = request.length;
    }
    Failure writing = failure;
    writing.progress = nullptr;
    const bool written =
        (original == nullptr || sameFile ||
         copyWhole(original->descriptor(), file.get(), false, writing, original->length())) &&
        writeShown(file.get(), request, writing) && writeRuns(file.get(), runs, writing) &&
        (::ftruncate(file.get(), static_cast<off_t>(length)) == 0 || writing.fail(errno)) &&
        sync(file.get(), writing);
    if (!written) {
        failure.text += "; " + backup + " holds the file as it was before the save";
        return nullptr;
    }
    ::unlink(backup.c_str());
    syncFolderOf(backup);
    return FileSource::open(target, failure.text);
}

} // namespace

SaveResult saveFile(const std::string& requestedTarget, const FileSource* original,
                    const std::vector<ByteRun>& runs, const SaveRequest& request) {
    SaveResult result;
    Failure failure{result.error, request.progress};
    failure.stepDone = &request.stepDone;
    if (requestedTarget.empty()) {
        result.error = "There is no file name to save to";
        return result;
    }
    if (requestedTarget.size() > LONGEST_PATH) {
        failure.fail(ENAMETOOLONG);
        return result;
    }
    // A symbolic link is saved through: the file it names is replaced and the
    // link stays.
    const std::string target = resolveLinkTarget(requestedTarget);
    ExistingTarget existing;
    if (::stat(target.c_str(), &existing.status) == 0) {
        existing.exists = true;
        if (S_ISBLK(existing.status.st_mode) && request.moved) {
            result.error = target + " is a disk, whose size is fixed: data with inserted or deleted bytes "
                                    "cannot be saved onto it";
            return result;
        }
        if (S_ISBLK(existing.status.st_mode) && request.base == SaveBase::Underlay) {
            // Written in place: stopping halfway would leave the disk half
            // saved, so this save takes no cancel.
            result.saved = saveOntoDevice(target, existing.status, original, runs, request,
                                          Failure{result.error, nullptr, target, nullptr});
            return result;
        }
        if (auto refusal = refusalOfTarget(target, existing.status)) {
            result.error = std::move(*refusal);
            return result;
        }
    } else if (errno != ENOENT) {
        result.error = target + ": " + std::strerror(errno);
        return result;
    }

    int createError = 0;
    std::optional<TemporaryFile> temporary =
        TemporaryFile::create(target, creationMode(existing, original), createError);
    if (!temporary) {
        result.error =
            "Cannot create a file in the folder " + folderOf(target) + ": " + std::strerror(createError);
        return result;
    }
    const int output = temporary->descriptor();
    failure.subject = target;
    // A new file in the target's place loses its other names (hard links)
    // and, where the system does not let us give it away, its owner: that is
    // the user's choice to make, asked before anything is written.
    if (existing.exists && request.way != TargetWay::Replace) {
        const std::string loss = whatReplacingLoses(output, target, existing);
        if (!loss.empty() && request.way == TargetWay::Ask) {
            result.error = loss;
            result.problem = SaveProblem::NeedsChoice;
            return result;
        }
        if (!loss.empty() && request.moved) {
            result.error = loss + "; with bytes inserted or deleted it can only be replaced";
            result.problem = SaveProblem::None;
            return result;
        }
        if (!loss.empty()) {
            temporary->discard();
            result.saved = saveInPlace(target, original, request, runs, failure);
            return result;
        }
    }
    // A cancel after the sync still stops the save: the target changes only
    // with the rename.
    if (!copyBase(output, target, existing, original, request, failure) ||
        !writeShown(output, request, failure) || !writeRuns(output, runs, failure) ||
        !takeOverOwnerAndMode(output, existing, failure) ||
        !copyAttributes(target, existing, output, failure) || !sync(output, failure) || !failure.advance(0)) {
        return result;
    }
    // What another program did to the original meanwhile (an append, a
    // rewrite, another file moved over it) is not in the copy: the copy is
    // not put in place, and the user decides anew.
    if (const std::string change = changeOfOriginal(original, request); !change.empty()) {
        result.error = change;
        result.problem = SaveProblem::SourceChanged;
        return result;
    }
    result.saved = putInPlace(*temporary, failure);
    return result;
}

std::unique_ptr<FileSource> saveFile(const std::string& target, const FileSource* original,
                                     const std::vector<ByteRun>& runs, std::string& error, SaveBase base,
                                     WorkProgress* progress) {
    SaveRequest request;
    request.base = base;
    request.progress = progress;
    SaveResult result = saveFile(target, original, runs, request);
    error = std::move(result.error);
    return std::move(result.saved);
}

} // namespace tav
