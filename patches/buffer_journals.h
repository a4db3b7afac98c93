#pragma once
// The journals of the two panes, and the thread that syncs them.

#include "patches/journal.h"

#include <string>

namespace tav {

class EditBuffer;

class BufferJournals {
public:
    // Journals upper and lower into folder from now on.
    BufferJournals(const std::string& folder, EditBuffer& upper, EditBuffer& lower);
    // Stops journaling; the files stay for the next start.
    ~BufferJournals();
    BufferJournals(const BufferJournals&) = delete;
    BufferJournals& operator=(const BufferJournals&) = delete;

    [[nodiscard]] const std::string& folder() const { return folder_; }
    // Why edits are not being kept safe from a crash right now (the folder
    // cannot be made or written, a journal's write failed), or empty while
    // they are.
    [[nodiscard]] std::string problem() const;
    // Deletes both files: the user gave up the edits (Exit without saving).
    void discardAll();

private:
    std::string folder_;
    // What the folder's check at the start found wrong.
    std::string folderProblem_;
    EditBuffer& upper_;
    EditBuffer& lower_;
    JournalSyncer syncer_;
    Journal upperJournal_;
    Journal lowerJournal_;
};

} // namespace tav
