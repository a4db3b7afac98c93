#include "patches/buffer_journals.h"

#include "core/edit_buffer.h"

namespace tav {

BufferJournals::BufferJournals(const std::string& folder, EditBuffer& upper, EditBuffer& lower)
    : folder_(folder), upper_(upper), lower_(lower), upperJournal_(folder, syncer_),
      lowerJournal_(folder, syncer_) {
    upper_.setPatchObserver(&upperJournal_);
    lower_.setPatchObserver(&lowerJournal_);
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
