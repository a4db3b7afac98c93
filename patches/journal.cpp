#include "patches/journal.h"

#include "core/edit_buffer.h"
#include "patches/journal_files.h"
#include "source/user_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tav {
namespace {

// Journals of this run are told apart by a number of their own.
std::atomic<unsigned> journalNumber{0};

std::string absolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

} // namespace

JournalSyncer::JournalSyncer(std::chrono::milliseconds delay) : delay_(delay), thread_([this] { run(); }) {}

JournalSyncer::~JournalSyncer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void JournalSyncer::written(int descriptor) {
    const std::lock_guard lock(mutex_);
    const bool waiting = std::any_of(waiting_.begin(), waiting_.end(),
                                     [descriptor](const auto& entry) { return entry.first == descriptor; });
    if (waiting) {
        return;
    }
    Descriptor copy(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (!copy.valid()) {
        (void)::fdatasync(descriptor);
        return;
    }
    waiting_.emplace_back(descriptor, std::move(copy));
    wake_.notify_all();
}

void JournalSyncer::forget(int descriptor) {
    const std::lock_guard lock(mutex_);
    std::erase_if(waiting_, [descriptor](const auto& entry) { return entry.first == descriptor; });
}

void JournalSyncer::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) {
            return;
        }
        // Writes in the next while gather into one sync.
        wake_.wait_for(lock, delay_, [this] { return stopping_; });
        std::vector<std::pair<int, Descriptor>> due;
        due.swap(waiting_);
        lock.unlock();
        for (auto& entry : due) {
            (void)::fdatasync(entry.second.get());
        }
        due.clear();
        lock.lock();
    }
}

std::optional<JournalSource> journalSourceOf(const EditBuffer& buffer) {
    JournalSource source;
    if (buffer.isProcess()) {
        source.kind = JournalSourceKind::Process;
        source.name = buffer.name;
        source.processId = buffer.processId();
        const auto startTime = processStartTime(source.processId);
        if (!startTime) {
            return std::nullopt;
        }
        source.startTime = *startTime;
        return source;
    }
    const std::optional<FileIdentity> identity = buffer.fileIdentity();
    if (!identity) {
        return std::nullopt;
    }
    source.kind = JournalSourceKind::File;
    source.name = absolutePath(buffer.name);
    source.file = *identity;
    source.placement = buffer.placement();
    return source;
}

Journal::~Journal() {
    if (file_.valid()) {
        (void)::fdatasync(file_.get());
    }
    closeFile();
}

void Journal::patchAdded(const EditBuffer& buffer, const Patch& patch) {
    if (!file_.valid()) {
        start(buffer);
        return;
    }
    append(encodePatchRecord(patch));
}

void Journal::patchUndone(const EditBuffer& buffer) {
    if (!buffer.hasPatches()) {
        discard();
    } else if (!file_.valid()) {
        start(buffer);
    } else {
        append(encodeUndoRecord());
    }
}

void Journal::patchesReplaced(const EditBuffer& buffer) {
    discard();
    if (buffer.hasPatches()) {
        start(buffer);
    }
}

void Journal::aboutToCommit(const EditBuffer&) {
    if (file_.valid()) {
        (void)::fdatasync(file_.get());
    }
}

void Journal::discard() {
    if (!file_.valid()) {
        return;
    }
    const std::string path = path_;
    closeFile();
    ::unlink(path.c_str());
}

void Journal::closeFile() {
    if (file_.valid()) {
        syncer_.forget(file_.get());
        (void)file_.close();
    }
    path_.clear();
    goodLength_ = 0;
}

void Journal::start(const EditBuffer& buffer) {
    const std::optional<JournalSource> source = journalSourceOf(buffer);
    if (!source) {
        return;
    }
    if (!createPrivateFolder(folder_)) {
        error_ = "Cannot create the folder " + folder_ + ": " + std::strerror(errno);
        return;
    }
    const std::string path = folder_ + "/" + std::to_string(::getpid()) + "-" +
                             std::to_string(journalNumber.fetch_add(1)) + ".journal";
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600));
    if (!file.valid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        error_ = path + ": " + std::strerror(errno);
        return;
    }
    file_ = std::move(file);
    path_ = path;
    const std::vector<Byte> start = encodeJournalStart(*source);
    if (!writeAll(start.data(), start.size())) {
        discard();
        return;
    }
    goodLength_ = start.size();
    for (const Patch& patch : buffer.patches()) {
        append(encodePatchRecord(patch));
    }
}

void Journal::append(const EncodedRecord& record) {
    if (!writeAll(record.head.data(), record.head.size()) || !writeAll(record.body, record.bodyLength) ||
        !writeAll(record.checksum.data(), record.checksum.size())) {
        // A record that did not land whole is cut off, so the next one
        // follows the last good one.
        (void)::ftruncate(file_.get(), static_cast<off_t>(goodLength_));
        return;
    }
    goodLength_ += record.head.size() + record.bodyLength + record.checksum.size();
    error_.clear();
    syncer_.written(file_.get());
}

bool Journal::writeAll(const Byte* data, Size length) {
    while (length > 0) {
        const ssize_t done = ::write(file_.get(), data, std::min<Size>(length, Size{1} << 30));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            error_ = path_ + ": " + std::strerror(done < 0 ? errno : ENOSPC);
            return false;
        }
        data += done;
        length -= static_cast<Size>(done);
    }
    return true;
}

} // namespace tav
