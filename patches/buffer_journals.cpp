#include "patches/buffer_journals.h"

#include "core/edit_buffer.h"
#include "source/own_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tav {

BufferJournals::BufferJournals(const std::string& folder, EditBuffer& upper, EditBuffer& lower)
    : folder_(folder), upper_(upper), lower_(lower), upperJournal_(folder, syncer_),
      lowerJournal_(folder, syncer_) {
    upper_.setPatchObserver(&upperJournal_);
    lower_.setPatchObserver(&lowerJournal_);
    // Said at the start rather than at the first edit, which would find it
    // only then and leave the edits before the message unprotected.
    if (const auto opened = OwnFolder::open(folder_, folderProblem_)) {
        if (::faccessat(opened->descriptor(), ".", W_OK, AT_EACCESS) != 0) {
            folderProblem_ = "Cannot write in the folder " + folder_ + ": " + std::strerror(errno);
        }
    }
}

std::string BufferJournals::problem() const {
    if (!folderProblem_.empty()) {
        return folderProblem_;
    }
    return !upperJournal_.lastError().empty() ? upperJournal_.lastError() : lowerJournal_.lastError();
}

BufferJournals::~BufferJournals() {
    upper_.setPatchObserver(nullptr);
    lower_.setPatchObserver(nullptr);
}

void BufferJournals::discardAll() {
    upperJournal_.discard();
    lowerJournal_.discard();
}

} // namespace tav
