#pragma once
// The crash journal of one buffer: every patch and undo appended to a file
// under the journal folder as it happens, synced to the disk within a second
// (at once before a commit), so that a kill, a crash or a power loss costs
// at most the last second of edits.
//
// The file exists exactly while the buffer has patches: the first patch
// creates it (the source's identity, then the patches there are), and any
// change that leaves no patch (Undo All, the last undo, a save, a commit, a
// new source) deletes it. The buffer's own end, and this object's, keep it:
// only what ends the program without the user's word leaves a journal.
//
// While the program runs it holds a lock on the file, so that another copy
// of the program never offers to restore edits that are still being made.

#include "core/patch_observer.h"
#include "patches/journal_format.h"
#include "source/descriptor.h"
#include "source/own_folder.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tav {

// The journals' thread: it checksums and writes their records, and syncs
// the journals written to at most delay after the write, so that editing
// never waits for the disk (a journaled XOR of gigabytes shows at once).
class JournalSyncer {
public:
    explicit JournalSyncer(std::chrono::milliseconds delay = std::chrono::seconds(1));
    // Syncs what is still waiting, then stops.
    ~JournalSyncer();
    JournalSyncer(const JournalSyncer&) = delete;
    JournalSyncer& operator=(const JournalSyncer&) = delete;

    // Runs task on the thread, after every task posted before it.
    void post(std::function<void()> task);
    // Returns once every task posted so far has run.
    void drain();

    // descriptor was written to; it is synced within the delay.
    void written(int descriptor);
    // descriptor is about to be closed: nothing waits for it any more.
    void forget(int descriptor);

private:
    void run();

    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    bool stopping_ = false;
    std::deque<std::function<void()>> tasks_;
    std::uint64_t posted_ = 0;
    std::uint64_t done_ = 0;
    // The written descriptors and a copy of each, which the thread syncs
    // and closes without racing the journal that closes its own.
    std::vector<std::pair<int, Descriptor>> waiting_;
    std::thread thread_;
};

// What a journal needs to know of its buffer's source when it starts: nothing
// when the buffer has no source a journal can name.
[[nodiscard]] std::optional<JournalSource> journalSourceOf(const EditBuffer& buffer);

class Journal final : public PatchObserver {
public:
    Journal(std::string folder, JournalSyncer& syncer) : folder_(std::move(folder)), syncer_(syncer) {}
    // Syncs and closes the file; the file stays.
    ~Journal() override;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    void patchAdded(const EditBuffer& buffer, const Patch& patch) override;
    void editAdded(const EditBuffer& buffer, const BufferEdit& edit) override;
    // The newest patch's record, when it is the file's last, is cut off and
    // written anew: a typed byte is one record, not one per digit.
    void newestPatchRewritten(const EditBuffer& buffer, const Patch& patch) override;
    // As newestPatchRewritten, for the edit record of a moved layout.
    void newestEditRewritten(const EditBuffer& buffer, const BufferEdit& edit) override;
    void patchUndone(const EditBuffer& buffer) override;
    void patchesReplaced(const EditBuffer& buffer) override;
    void aboutToCommit(const EditBuffer& buffer) override;
    void aboutToDropPatches(const EditBuffer& buffer) override;

    // Deletes the file (the user gave up the edits); the next patch starts anew.
    void discard();

    // The file being written; empty when there is none.
    [[nodiscard]] const std::string& path() const { return path_; }
    // Why the journal could not be written, when it could not (the disk is
    // full, the folder cannot be made); empty while it is written.
    [[nodiscard]] std::string lastError() const;

private:
    // Creates the file with the source, and has every patch the buffer has
    // appended.
    void start(const EditBuffer& buffer);
    // Has record appended on the journals' thread. Its body is read there:
    // the patch it points into stays until aboutToDropPatches (which waits).
    // isPatch: a record with a patch (a patch's, or a write's or an insert's
    // edit), which a rewrite of that patch may replace.
    void post(EncodedRecord record, bool isPatch);
    // On the journals' thread: checksums and writes record.
    void append(EncodedRecord& record, bool isPatch);
    // On the journals' thread: replaces the last record, one with a patch, by
    // record; where the last one is no patch's (its write failed), an undo
    // record and record say the same.
    void replaceLastPatch(EncodedRecord& record);
    bool writeAll(const Byte* data, Size length);
    void setError(std::string error);
    void closeFile();

    std::string folder_;
    JournalSyncer& syncer_;
    // The folder, opened at the first journal and kept: its files are made
    // and removed through it.
    std::optional<OwnFolder> openFolder_;
    Descriptor file_;
    std::string name_; // inside the folder
    std::string path_;
    // Written on the journals' thread, read on the buffer's.
    mutable std::mutex errorMutex_;
    std::string error_;
    Size goodLength_ = 0;
    // Where the last record starts when it is a patch's; NO_RECORD else.
    static constexpr Size NO_RECORD = ~Size{0};
    Size lastPatchRecord_ = NO_RECORD;
    // Patches the start wrote that patchAdded is still to tell of.
    std::size_t laterPatchesWritten_ = 0;
};

} // namespace tav
