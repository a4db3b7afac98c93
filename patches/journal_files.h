#pragma once
// The journals left in the journal folder: listing them, telling whether
// their source is still the one the edits were made over, replaying them
// onto a buffer and deleting them.

#include "patches/journal_format.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tav {

class EditBuffer;

// stateFolder() + "/journal"; empty when there is no state folder.
[[nodiscard]] std::string defaultJournalFolder();

struct JournalFile {
    std::string path;
    // Nothing for a file that is not a journal or whose start is damaged.
    std::optional<JournalContents> contents;
    std::int64_t writtenSeconds = 0; // the last write, seconds since 1970
};

// Every journal in folder that no running copy of the program is writing,
// oldest first. Junk never stops the listing: it comes back without contents.
[[nodiscard]] std::vector<JournalFile> listJournals(const std::string& folder);

enum class SourceMatch {
    Same,   // the very file, unchanged, or the very process
    Changed // the file was written or replaced since, or the process is gone
};
[[nodiscard]] SourceMatch compareSource(const JournalSource& source);

// True when the journal was made over what buffer now shows: the same path,
// or the same process id.
[[nodiscard]] bool journalIsFor(const JournalSource& source, const EditBuffer& buffer);

// Lays the journal's edits over buffer as they were made: patches, and
// undo for each undo; a file placed elsewhere now gets them moved along
// with it. False when the memory runs out (what was laid stays).
bool replayJournal(const JournalContents& contents, EditBuffer& buffer);

// The local date and time of seconds, as "2026-12-22 06:15:02".
[[nodiscard]] std::string journalDate(std::int64_t seconds);

// Field 22 of /proc/PID/stat; nothing when the process does not exist.
[[nodiscard]] std::optional<std::uint64_t> processStartTime(std::int64_t processId);

} // namespace tav
