/*
 * Finds the crash journals in a folder, counts what they hold and plays them back onto a buffer. A
 * listing reads only each file's start and notes its device and inode; summarizing and replaying
 * open the path again and go on only while both still match. The readers share one path to the
 * bytes: a read-ahead window over a borrowed descriptor, so the file has to stay open as long as
 * its reader. Records are taken in file order up to the first one that does not check out. Replay
 * gathers plain writes and lays them down before whatever depends on their being there.
 */
#include "patches/journal_files.h"

#include "core/edit_buffer.h"
#include "patches/journal.h"
#include "source/descriptor.h"
#include "source/descriptor_io.h"
#include "source/own_folder.h"
#include "source/proc_text.h"
#include "source/user_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>

namespace tav {
namespace {

constexpr std::string_view JOURNAL_ENDING = ".journal";

// Opens a listed journal again, as long as it is still the file listed.
Descriptor openListed(const JournalFile& journal, Size& size, std::string& error) {
    // O_NOFOLLOW refuses a symbolic link put in the file's place, and O_NONBLOCK keeps the open
    // from hanging on a pipe.
    Descriptor file(::open(journal.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat status {};
    if (!file.valid() || ::fstat(file.get(), &status) != 0) {
        error = journal.path + ": " + std::strerror(errno);
        return Descriptor();
    }
    // Asked of the open descriptor, not of the path, so the file compared is the very one that is
    // read afterwards.
    if (status.st_dev != journal.device || status.st_ino != journal.inode) {
        error = journal.path + " was replaced since it was listed.";
        return Descriptor();
    }
    size = static_cast<Size>(status.st_size);
    return file;
}

// A journal's bytes through a window read ahead: a restore asks for each
// record's head and then its bytes, two small reads for every patch, which
// the window makes one read for every few thousand. A read the window
// cannot hold, or one when its memory runs out, goes straight to the file.
class ReadAhead {
public:
    explicit ReadAhead(int descriptor) : descriptor_(descriptor) {}

    Size read(Size offset, Size length, Byte* destination) {
        // A length of at most half the window leaves room behind it for the next records; a longer
        // one would throw the window away for a single read.
        if (length > WINDOW / 2) {
            return readAt(descriptor_, offset, length, destination);
        }
        // The test of length against filled_ comes before the subtraction, which would wrap
        // otherwise. With a full window from 0 (1048576 bytes), 9 bytes at 1048570 end past it,
        // since 1048570 > 1048567, and the window is filled anew from 1048570.
        if (offset < start_ || length > filled_ || offset - start_ > filled_ - length) {
            fill(offset);
        }
        // Still outside after a fill means that the window got no bytes: its memory or the read
        // failed, or the file ends here.
        if (offset < start_ || offset - start_ >= filled_) {
            return readAt(descriptor_, offset, length, destination);
        }
        // The window may end before the request does; the rest is then asked of the file, whose
        // own count tells whether it was there.
        const Size count = std::min(length, filled_ - (offset - start_));
        std::memcpy(destination, window_.data() + (offset - start_), count);
        return count < length
                   ? count + readAt(descriptor_, offset + count, length - count, destination + count)
                   : count;
    }

private:
    static constexpr Size WINDOW = Size{1} << 20;

    void fill(Size offset) {
        // Emptied before the resize, so that a failed allocation leaves a window that holds
        // nothing rather than old bytes under a new offset.
        start_ = offset;
        filled_ = 0;
        try {
            window_.resize(WINDOW);
        } catch (const std::bad_alloc&) {
            return;
        }
        filled_ = readAt(descriptor_, offset, WINDOW, window_.data());
    }

    int descriptor_;
    std::vector<Byte> window_;
    Size start_ = 0;
    Size filled_ = 0;
};

JournalReader readerOf(const Descriptor& file, Size size) {
    // The window sits behind a shared pointer, so copies of the callable use the same one. Only
    // the descriptor's number is kept: file must outlive the reader.
    return JournalReader(
        [ahead = std::make_shared<ReadAhead>(file.get())](Size offset, Size length, Byte* destination) {
            return ahead->read(offset, length, destination);
        },
        size);
}

const char* const TOO_LARGE = "There is not enough memory for the edits.";

} // namespace

std::string defaultJournalFolder() {
    const std::string state = stateFolder();
    return state.empty() ? std::string() : state + "/journal";
}

std::vector<JournalFile> listJournals(const std::string& folder, std::string* folderProblem) {
    std::vector<JournalFile> journals;
    struct stat folderStatus {};
    // Only a missing folder ends here quietly; any other failure goes on to the open below, which
    // gives the reason.
    if (::lstat(folder.c_str(), &folderStatus) != 0 && errno == ENOENT) {
        return journals; // no journal was ever written
    }
    std::string problem;
    const std::optional<OwnFolder> opened = OwnFolder::open(folder, problem, false);
    if (!opened) {
        if (folderProblem != nullptr) {
            *folderProblem = problem;
        }
        return journals;
    }
    // The directory stream takes over the descriptor it is given and closedir closes it, so it
    // gets a duplicate and opened keeps its own.
    DIR* directory = ::fdopendir(::fcntl(opened->descriptor(), F_DUPFD_CLOEXEC, 0));
    if (directory == nullptr) {
        return journals;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (!name.ends_with(JOURNAL_ENDING)) {
            continue;
        }
        JournalFile journal;
        journal.path = opened->pathOf(name);
        const Descriptor file(opened->openFile(name, O_RDONLY | O_NONBLOCK));
        struct stat status {};
        if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        // A running copy holds its journals locked.
        if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0) {
            // The lock asked for is shared, so two listings at once do not hide journals from each
            // other, and it does not wait, so a held journal is passed over.
            continue;
        }
        journal.owner = status.st_uid;
        journal.writtenSeconds = status.st_mtim.tv_sec;
        journal.device = status.st_dev;
        journal.inode = status.st_ino;
        JournalReader reader = readerOf(file, static_cast<Size>(status.st_size));
        // A failed start leaves source empty and the reason in damage; the file is listed all the
        // same.
        journal.source = reader.readStart(journal.damage);
        journals.push_back(std::move(journal));
    }
    ::closedir(directory);
    // Files written within the same second are ordered by path, which keeps the order the same
    // from one listing to the next.
    std::sort(journals.begin(), journals.end(), [](const JournalFile& left, const JournalFile& right) {
        return left.writtenSeconds != right.writtenSeconds ? left.writtenSeconds < right.writtenSeconds
                                                           : left.path < right.path;
    });
    return journals;
}

std::optional<JournalSummary> summarizeJournal(const JournalFile& journal, std::string& error) {
    Size size = 0;
    const Descriptor file = openListed(journal, size, error);
    if (!file.valid()) {
        return std::nullopt;
    }
    JournalReader reader = readerOf(file, size);
    if (!reader.readStart(error)) {
        return std::nullopt;
    }
    JournalSummary summary;
    PatchCounter counter;
    JournalEdit edit;
    try {
        // Without keeping the bytes, each record is still checksummed, so the count stops exactly
        // where a replay would.
        while (reader.next(edit, false)) {
            counter.add(edit);
            // An undo counts as an edit too: two separate patches and one undo give 3 edits and 1
            // patch.
            ++summary.edits;
        }
    } catch (const std::bad_alloc&) {
        error = TOO_LARGE;
        return std::nullopt;
    }
    summary.patches = counter.patches();
    // Counted from where the loop stopped, so it has to come after it.
    summary.damaged = reader.damagedRecords();
    return summary;
}

SourceMatch compareSource(const JournalSource& source) {
    if (source.kind == JournalSourceKind::Process) {
        const auto startTime = processStartTime(source.processId);
        // The system hands out process ids again, so the same id with another start time is
        // another process.
        return startTime && *startTime == source.startTime ? SourceMatch::Same : SourceMatch::Changed;
    }
    const std::optional<FileIdentity> now = fileIdentityAt(source.name);
    return now && *now == source.file ? SourceMatch::Same : SourceMatch::Changed;
}

bool journalIsFor(const JournalSource& source, const EditBuffer& buffer) {
    if (buffer.isProcess()) {
        // The start time is left out here; compareSource is what tells a later process under the
        // same id apart.
        return source.kind == JournalSourceKind::Process && source.processId == buffer.processId();
    }
    const std::optional<JournalSource> current = journalSourceOf(buffer);
    // Only the name has to agree: a file changed since the journal was made still belongs to it.
    return current && source.kind == JournalSourceKind::File && source.name == current->name;
}

bool replayJournal(const JournalFile& journal, EditBuffer& buffer, std::string& error) {
    Size size = 0;
    const Descriptor file = openListed(journal, size, error);
    if (!file.valid()) {
        return false;
    }
    JournalReader reader = readerOf(file, size);
    const std::optional<JournalSource> source = reader.readStart(error);
    if (!source) {
        return false;
    }
    // For a source placed at 0x1000 then and 0x3000 now, the shift is 0x2000 and an edit at 0x1010
    // lands at 0x3010.
    const Address shift = buffer.placement() - source->placement;
    JournalEdit edit;
    // The edits between two undos are laid together: a million of them
    // restored into a fresh buffer cost a sort, not a million searches.
    std::vector<Patch> pending;
    const auto layPending = [&buffer, &pending, &error] {
        if (!buffer.addPatches(std::move(pending))) {
            error = TOO_LARGE;
            return false;
        }
        // A vector that was moved from holds nothing certain; clearing it makes it ready for the
        // next run of writes.
        pending.clear();
        return true;
    };
    try {
        // A damaged record ends the loop just as the end of the file does, so a torn journal gives
        // back its good part and counts as success.
        while (reader.next(edit)) {
            if (edit.undo) {
                // The undo has to meet the writes recorded before it, or it would take back an
                // older edit.
                if (!layPending()) {
                    return false;
                }
                buffer.undo();
                continue;
            }
            if (edit.kind != EditKind::Write) {
                // These edits go to the buffer at once, so earlier writes must be there first to
                // keep the recorded order.
                if (!layPending()) {
                    return false;
                }
                const Address address = edit.address + shift;
                bool done = false;
                if (edit.kind == EditKind::Insert) {
                    done = buffer.insertBytes(address, std::move(edit.bytes), edit.joinsPrevious);
                } else if (edit.kind == EditKind::Delete) {
                    done = buffer.deleteBytes(address, edit.length, edit.joinsPrevious);
                } else {
                    done = buffer.transformBytes(address, edit.length,
                                                 edit.kind == EditKind::Xor ? LensOperation::Xor
                                                                            : LensOperation::And,
                                                 edit.bytes.data(), edit.bytes.size(), edit.joinsPrevious);
                }
                if (!done) {
                    error = buffer.lastError();
                    return false;
                }
                continue;
            }
            Patch patch;
            patch.address = edit.address + shift;
            // Taken from the record and not from the bytes, which may be fewer: a pattern of 1
            // byte can stand for a length of 4096.
            patch.length = edit.length;
            patch.joinsPrevious = edit.joinsPrevious;
            patch.bytes = std::move(edit.bytes);
            if (patch.length > 0 && patch.bytes.empty()) {
                error = TOO_LARGE;
                return false;
            }
            pending.push_back(std::move(patch));
        }
    } catch (const std::bad_alloc&) {
        error = TOO_LARGE;
        return false;
    }
    // Lays the writes that follow the last undo or other edit, which nothing in the loop has laid
    // yet.
    return layPending();
}

std::string journalDate(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&time, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::optional<std::uint64_t> processStartTime(std::int64_t processId) {
    std::ifstream stat("/proc/" + std::to_string(processId) + "/stat");
    // Read to its end, as files under /proc do not tell their size beforehand; a file that cannot
    // be opened gives an empty text.
    const std::string text{std::istreambuf_iterator<char>(stat), std::istreambuf_iterator<char>()};
    const auto fields = parseStat(text);
    if (!fields) {
        return std::nullopt;
    }
    return fields->startTime;
}

} // namespace tav
