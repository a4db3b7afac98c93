#pragma once
// A value scan of one buffer from its first scan on: the candidates after
// each scan, newest last, so that Undo Scan can go back a step; what the
// next scan needs to know (the type, the alignment); and the texts the
// panel and the batch mode show for the candidates.

#include "scan/candidate_set.h"
#include "scan/value_scan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class EditBuffer;

// What a first scan looks at and how: the panel's switches, and the batch
// mode's "scan mappings" and "scan align".
struct ScanOptions {
    bool everyReadable = false; // every readable mapping, not only the writable ones
    bool unaligned = false;     // every byte a place, not the type's width
};

// The regions a scan of buffer looks at: a process's writable mappings (with
// everyReadable every mapping that may be read), a file's bytes whole.
[[nodiscard]] std::vector<ScanRegion> scanRegions(const EditBuffer& buffer, bool everyReadable);

// One candidate as a list shows it.
struct ScanRow {
    Address address = 0;
    // "[heap] rw-p", "libc.so.6 rw-p", "anonymous rw-p"; a file's name.
    std::string mapping;
    std::string previous; // the value at the last scan, as the inspector writes it
    std::string current;  // the value now; empty where it cannot be read
};

class ScanSession {
public:
    [[nodiscard]] bool started() const { return !steps_.empty(); }
    // The newest scan's candidates; null before the first scan.
    [[nodiscard]] const CandidateSet* candidates() const {
        return steps_.empty() ? nullptr : steps_.back().get();
    }
    [[nodiscard]] Size count() const { return steps_.empty() ? 0 : steps_.back()->count; }
    [[nodiscard]] const ScanLayout& layout() const { return steps_.back()->layout; }
    [[nodiscard]] bool canUndo() const { return steps_.size() > 1; }
    // The memory the steps hold that Undo could go back to, beyond the newest.
    [[nodiscard]] Size undoBytes() const;

    // A first scan's result replaces every step.
    void begin(std::unique_ptr<CandidateSet> first);
    // A narrowing scan's result becomes the newest step. The oldest steps go
    // while the ones Undo could go back to hold more than undoLimit bytes of
    // memory (a step in a file counts nothing).
    void narrow(std::unique_ptr<CandidateSet> next, Size undoLimit);
    // Goes back one narrowing step; false when there is none.
    bool undo();
    void reset() { steps_.clear(); }

    // The buffer the steps were scanned in, told by its process id and name:
    // a scan of a pane that has opened something else since starts over.
    std::int64_t processId = -1;
    std::string sourceName;

private:
    std::vector<std::unique_ptr<CandidateSet>> steps_;
};

// "1 candidate", "12 candidates".
[[nodiscard]] std::string candidateCount(Size count);

// The message for candidates dropped because their mapping went away, one
// line a mapping ("[heap] rw-p went away: 12 candidates dropped."); empty
// when none were.
[[nodiscard]] std::string droppedMessage(const CandidateSet& scanned, const std::vector<Size>& dropped);

// The first limit candidates of set with their values at the last scan and
// now (read through buffer).
[[nodiscard]] std::vector<ScanRow> scanRows(const EditBuffer& buffer, const CandidateSet& set, Size limit);

// A value's bytes as the inspector writes them for the set's type.
[[nodiscard]] std::string scanValueText(const ScanLayout& layout, const Byte* bytes);

// "u32le", "1 candidate" and the like need the mapping text of a region.
[[nodiscard]] std::string regionText(const ScanRegion& region);

} // namespace tav
