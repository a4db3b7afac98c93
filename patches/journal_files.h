#pragma once
// The journals left in the journal folder: listing them, telling whether
// their source is still the one the edits were made over, replaying them
// onto a buffer and deleting them.

#include "patches/journal_format.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tav {

class EditBuffer;

// stateFolder() + "/journal"; empty when there is no state folder.
[[nodiscard]] std::string defaultJournalFolder();

// A journal as the listing finds it: only its start is read, so that a
// journal of gigabytes costs a listing no more than a small one.
struct JournalFile {
    std::string path;
    // Nothing for a file that is not a journal or whose start is damaged;
    // damage then says why.
    std::optional<JournalSource> source;
    std::string damage;
    uid_t owner = 0;                 // who the file belongs to
    std::int64_t writtenSeconds = 0; // the last write, seconds since 1970
    std::uint64_t device = 0;        // which file it is, so that it is read
    std::uint64_t inode = 0;         // again only while it is the same
};

// Every journal in folder that no running copy of the program is writing,
// oldest first. Junk never stops the listing: it comes back without a
// source. A folder that is not the user's own is not read: nothing comes
// back, with the reason in folderProblem when one is given (a missing
// folder is no problem).
[[nodiscard]] std::vector<JournalFile> listJournals(const std::string& folder,
                                                    std::string* folderProblem = nullptr);

// How many edits a journal holds: those that can be restored, the patches
// they leave, and the records past them that are damaged or cut short (a
// write torn by a crash), which are lost.
struct JournalSummary {
    Size edits = 0;
    Size patches = 0;
    Size damaged = 0;
};
// Reads the journal's records one at a time to count them. Nothing, with
// the reason in error, when it cannot be read.
[[nodiscard]] std::optional<JournalSummary> summarizeJournal(const JournalFile& journal, std::string& error);

enum class SourceMatch {
    Same,   // the very file, unchanged, or the very process
    Changed // the file was written or replaced since, or the process is gone
};
[[nodiscard]] SourceMatch compareSource(const JournalSource& source);

// True when the journal was made over what buffer now shows: the same path,
// or the same process id.
[[nodiscard]] bool journalIsFor(const JournalSource& source, const EditBuffer& buffer);

// Lays the journal's edits over buffer as they were made, reading them a
// record at a time: patches, and undo for each undo; a file placed
// elsewhere now gets them moved along with it. False with the reason in
// error when the journal cannot be read or the memory runs out (what was
// laid stays).
bool replayJournal(const JournalFile& journal, EditBuffer& buffer, std::string& error);

// The local date and time of seconds, as "2026-12-22 06:15:02".
[[nodiscard]] std::string journalDate(std::int64_t seconds);

// Field 22 of /proc/PID/stat; nothing when the process does not exist.
[[nodiscard]] std::optional<std::uint64_t> processStartTime(std::int64_t processId);

} // namespace tav
