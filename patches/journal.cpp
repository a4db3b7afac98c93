/*
 * Keeps a journal file of a buffer's edits as the buffer reports them. The first report creates
 * the file with all edits so far; later ones become records that the syncer's thread appends and,
 * after a delay, syncs to disk. The journal's file state is changed by tasks on that thread, or by
 * the caller while none of its tasks is queued, so the file may only be closed after a drain. When
 * the last patch is undone, the file is deleted.
 */
#include "patches/journal.h"

#include "core/edit_buffer.h"
#include "patches/journal_files.h"
#include "source/user_folders.h"
#include "source/system_limits.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace tav {
namespace {

// The letters of a journal's name after the process id: random, so that
// a later run that gets the same process id (after a reboot, in another
// pid namespace) never picks the name of a journal a crashed run left.
constexpr std::size_t NAME_LETTERS = 16;

std::string randomLetters() {
    static constexpr char LETTERS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    // One draw gives 32 bits, so two are joined for the 64-bit seed.
    std::mt19937_64 random((std::uint64_t{seed()} << 32) ^ seed());
    std::string letters;
    for (std::size_t index = 0; index < NAME_LETTERS; ++index) {
        // 36 leaves out the zero that ends LETTERS.
        letters += LETTERS[random() % 36];
    }
    return letters;
}

// A relative name would mean another file to a run started in another folder. A path that cannot
// be resolved is kept as given.
std::string absolutePath(const std::string& path) {
    char resolved[LONGEST_PATH + 1];
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

} // namespace

JournalSyncer::JournalSyncer(std::chrono::milliseconds delay) : delay_(delay), thread_([this] { run(); }) {}

// run returns only when no task is queued and no file waits for its sync, so the join also waits
// for both. What the queued tasks refer to must still exist then.
JournalSyncer::~JournalSyncer() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// Entries are found by the caller's descriptor number, but the sync uses a duplicate, which stays
// usable after the caller closes its own. If no duplicate can be made, the file is synced at once.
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

// Has to come before the descriptor is closed: the system may give its number to the next file
// opened, and an entry left behind would make that file look as if it were already waiting.
void JournalSyncer::forget(int descriptor) {
    const std::lock_guard lock(mutex_);
    std::erase_if(waiting_, [descriptor](const auto& entry) { return entry.first == descriptor; });
}

void JournalSyncer::post(std::function<void()> task) {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        ++posted_;
    }
    wake_.notify_all();
}

// Waits for the tasks posted before the call, those of other journals on the same syncer included,
// but not for later ones. A task must not call it: its own count goes up only after it returns, so
// the wait would never end.
void JournalSyncer::drain() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = posted_;
    drained_.wait(lock, [&] { return done_ >= target; });
}

void JournalSyncer::run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> syncDue;
    while (true) {
        if (!tasks_.empty()) {
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            // The task runs unlocked because append calls written, which takes this same mutex,
            // and so that posting an edit need not wait for a disk write.
            lock.unlock();
            task();
            lock.lock();
            ++done_;
            drained_.notify_all();
            continue;
        }
        if (!waiting_.empty()) {
            // Writes in the next while gather into one sync.
            if (!syncDue) {
                // Set once per batch, so later writes do not push it back: with a delay of 200 ms,
                // writes at 0 and 150 ms are both synced at about 200 ms.
                syncDue = Clock::now() + delay_;
            }
            wake_.wait_until(lock, *syncDue, [this] { return stopping_ || !tasks_.empty(); });
            if (!stopping_ && (!tasks_.empty() || Clock::now() < *syncDue)) {
                continue;
            }
            syncDue.reset();
            std::vector<std::pair<int, Descriptor>> due;
            // Taking the list empties it before the syncs begin. A write that lands during a sync
            // then makes a new entry and gets a sync of its own.
            due.swap(waiting_);
            lock.unlock();
            for (auto& entry : due) {
                (void)::fdatasync(entry.second.get());
            }
            due.clear();
            lock.lock();
            continue;
        }
        if (stopping_) {
            return;
        }
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty() || !waiting_.empty(); });
    }
}

std::optional<JournalSource> journalSourceOf(const EditBuffer& buffer) {
    JournalSource source;
    if (buffer.isProcess()) {
        source.kind = JournalSourceKind::Process;
        source.name = buffer.name;
        source.processId = buffer.processId();
        // A process id can be given out again, so the start time is needed to tell this process
        // from a later one.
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
    // Queued tasks hold a pointer to this journal, so they must finish before it goes.
    syncer_.drain();
    if (file_.valid()) {
        (void)::fdatasync(file_.get());
    }
    closeFile();
}

void Journal::patchAdded(const EditBuffer& buffer, const Patch& patch) {
    if (laterPatchesWritten_ > 0) {
        --laterPatchesWritten_;
        return;
    }
    if (!file_.valid()) {
        start(buffer);
        // The start wrote every patch there is. A redo that put several
        // back (after Undo All) tells of those after this one next: they
        // are in already.
        const PatchList& patches = buffer.patches();
        for (std::size_t index = 0; file_.valid() && index < patches.count(); ++index) {
            if (&patches[index] == &patch) {
                // If a redo puts back 5 patches and tells of the first, the start has written all
                // 5, so this becomes 4 and the next four calls write nothing.
                laterPatchesWritten_ = patches.count() - 1 - index;
                break;
            }
        }
        return;
    }
    post(patchRecordHead(patch), true);
}

void Journal::newestPatchRewritten(const EditBuffer& buffer, const Patch& patch) {
    if (!file_.valid()) {
        // The start writes every patch as it is now.
        start(buffer);
        return;
    }
    // Done as a task so that it runs after the records already queued and finds lastPatchRecord_
    // as they leave it.
    syncer_.post([this, record = patchRecordHead(patch)]() mutable { replaceLastPatch(record); });
}

void Journal::editAdded(const EditBuffer& buffer, const BufferEdit& edit) {
    if (laterPatchesWritten_ > 0) {
        --laterPatchesWritten_;
        return;
    }
    if (!file_.valid()) {
        // The start writes every edit there is, those of this step told
        // after this one too.
        start(buffer);
        // Stays 0 when the start failed, so the next edit tries again instead of being skipped.
        laterPatchesWritten_ = file_.valid() ? edit.laterInStep : 0;
        return;
    }
    // Only a write or an insert counts as a patch whose record can later be cut off and replaced.
    // After any other kind, a rewrite appends an undo record first.
    post(editRecordHead(edit), edit.kind == EditKind::Write || edit.kind == EditKind::Insert);
}

void Journal::newestEditRewritten(const EditBuffer& buffer, const BufferEdit& edit) {
    if (!file_.valid()) {
        start(buffer);
        return;
    }
    syncer_.post([this, record = editRecordHead(edit)]() mutable { replaceLastPatch(record); });
}

void Journal::patchUndone(const EditBuffer& buffer) {
    // With no patches left there is nothing to bring back, so the file goes too.
    if (!buffer.hasPatches()) {
        discard();
    } else if (!file_.valid()) {
        start(buffer);
    } else {
        post(encodeUndoRecord(), false);
    }
}

void Journal::patchesReplaced(const EditBuffer& buffer) {
    discard();
    if (buffer.hasPatches()) {
        start(buffer);
    }
}

void Journal::aboutToCommit(const EditBuffer&) {
    // The records must be in the file before it is synced, so that the journal is on disk when the
    // commit begins.
    syncer_.drain();
    if (file_.valid()) {
        (void)::fdatasync(file_.get());
    }
}

void Journal::aboutToDropPatches(const EditBuffer&) {
    // Records still queued are written out before the patches they were made from go away.
    syncer_.drain();
}

std::string Journal::lastError() const {
    // The syncer's thread sets the error while another thread may be reading it.
    const std::lock_guard lock(errorMutex_);
    return error_;
}

void Journal::setError(std::string error) {
    const std::lock_guard lock(errorMutex_);
    error_ = std::move(error);
}

void Journal::discard() {
    syncer_.drain();
    if (!file_.valid()) {
        return;
    }
    // Only this journal's own name, in the folder it was made in: never a
    // file another run left.
    const std::string name = name_;
    closeFile();
    if (openFolder_) {
        (void)openFolder_->removeFile(name);
    }
}

void Journal::closeFile() {
    if (file_.valid()) {
        syncer_.forget(file_.get());
        (void)file_.close();
    }
    path_.clear();
    name_.clear();
    goodLength_ = 0;
    lastPatchRecord_ = NO_RECORD;
    laterPatchesWritten_ = 0;
}

// Runs on the caller's thread and writes the file's head directly. This cannot mix with queued
// records: they are posted only while the file is open, and closing it comes after a drain. A
// buffer without a usable source gets no journal and sets no error.
void Journal::start(const EditBuffer& buffer) {
    const std::optional<JournalSource> source = journalSourceOf(buffer);
    if (!source) {
        return;
    }
    if (!openFolder_) {
        std::string problem;
        openFolder_ = OwnFolder::open(folder_, problem);
        if (!openFolder_) {
            setError(std::move(problem));
            return;
        }
    }
    // A new name, created only when nothing has it: O_EXCL never opens a
    // journal another run left, and a link planted there is refused.
    Descriptor file;
    std::string name;
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        name = std::to_string(::getpid()) + "-" + randomLetters() + ".journal";
        // With O_APPEND each write goes to the current end, so after a record is cut off the next
        // one lands in its place without a seek.
        file = Descriptor(openFolder_->openFile(name, O_WRONLY | O_CREAT | O_EXCL | O_APPEND));
        if (!file.valid() && errno != EEXIST) {
            break;
        }
    }
    // The lock belongs to the open file, so the duplicates the syncer makes share it.
    if (!file.valid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        setError("Cannot create a journal in " + folder_ + ": " + std::strerror(errno));
        return;
    }
    file_ = std::move(file);
    name_ = name;
    path_ = openFolder_->pathOf(name);
    const std::vector<Byte> start = encodeJournalStart(*source);
    if (!writeAll(start.data(), start.size())) {
        discard();
        return;
    }
    goodLength_ = start.size();
    // In shown addresses once laid out in pieces; before that each patch as it is.
    buffer.forEachEdit([this](const BufferEdit& edit) {
        post(editRecordHead(edit), edit.kind == EditKind::Write || edit.kind == EditKind::Insert);
    });
}

void Journal::post(EncodedRecord record, bool isPatch) {
    syncer_.post([this, record = std::move(record), isPatch]() mutable { append(record, isPatch); });
}

// If the newest record is a patch that starts at 120 and ends at 160, the file is cut to 120 and
// the new record takes its place. Otherwise, or if the cut fails, an undo record and the new one
// are appended, which replays to the same result.
void Journal::replaceLastPatch(EncodedRecord& record) {
    if (!file_.valid()) {
        return;
    }
    if (lastPatchRecord_ != NO_RECORD &&
        ::ftruncate(file_.get(), static_cast<off_t>(lastPatchRecord_)) == 0) {
        goodLength_ = lastPatchRecord_;
    } else {
        EncodedRecord undo = encodeUndoRecord();
        append(undo, false);
    }
    append(record, true);
}

void Journal::append(EncodedRecord& record, bool isPatch) {
    sealRecord(record);
    const Size start = goodLength_;
    // Cleared before writing, so a record that fails or is no patch leaves no start to cut back
    // to.
    lastPatchRecord_ = NO_RECORD;
    if (!writeAll(record.head.data(), record.head.size()) || !writeAll(record.body, record.bodyLength) ||
        !writeAll(record.checksum.data(), record.checksum.size())) {
        // A record that did not land whole is cut off, so the next one
        // follows the last good one.
        (void)::ftruncate(file_.get(), static_cast<off_t>(goodLength_));
        return;
    }
    goodLength_ += record.head.size() + record.bodyLength + record.checksum.size();
    if (isPatch) {
        lastPatchRecord_ = start;
    }
    setError({});
    syncer_.written(file_.get());
}

bool Journal::writeAll(const Byte* data, Size length) {
    while (length > 0) {
        const ssize_t done = ::write(file_.get(), data, std::min<Size>(length, Size{1} << 30));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full disk.
            setError(path_ + ": " + std::strerror(done < 0 ? errno : ENOSPC));
            return false;
        }
        data += done;
        length -= static_cast<Size>(done);
    }
    return true;
}

} // namespace tav
