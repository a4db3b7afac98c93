// Feeds arbitrary bytes to the journal decoder: it must end and never read
// past the data; what it accepts lies within the data (the good length) and
// leaves no more patches than its edits add.

#include "patches/journal_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A journal starts with its header; half the inputs get a real one, so
    // that the records behind it are reached.
    std::vector<tav::Byte> journal;
    if (size > 0 && data[0] % 2 == 0) {
        tav::JournalSource source;
        source.name = "/tmp/fuzzed.bin";
        journal = tav::encodeJournalStart(source);
        ++data;
        --size;
    }
    journal.insert(journal.end(), data, data + size);
    std::string error;
    const auto contents = tav::decodeJournal(journal.data(), journal.size(), error);
    if (!contents) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    if (contents->goodLength > journal.size() || contents->patchCount > contents->edits.size()) {
        std::abort();
    }
    return 0;
}
