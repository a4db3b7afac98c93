#pragma once
// The scans themselves: a first scan over the regions of a buffer, and a
// narrowing scan over the candidates of the one before. Both read the buffer
// as the pane shows it (the source with the patches over it), block by
// block on up to `threads` threads, and build a new candidate set; the set
// they start from is never changed, so a cancelled scan leaves everything
// as it was and the scan before stays for Undo.

#include "scan/candidate_set.h"
#include "scan/scan_value.h"
#include "source/work_progress.h"

#include <memory>
#include <string>
#include <vector>

namespace tav {

class EditBuffer;

struct ScanSettings {
    unsigned threads = 4;
    // Values expected to need more than this many bytes are kept in a file
    // in spillFolder instead of memory.
    Size memoryLimit = 0;
    std::string spillFolder;
};

// The settings a scan runs with on this machine: four threads at most, the
// file for snapshots above a quarter of the physical memory, in
// $XDG_CACHE_HOME/tav (~/.cache/tav).
[[nodiscard]] ScanSettings machineScanSettings();

struct ScanResult {
    // None when the scan was cancelled or failed.
    std::unique_ptr<CandidateSet> candidates;
    bool cancelled = false;
    // Why the scan failed (memory or file space ran out); empty otherwise.
    std::string error;
    // By region of the set scanned: the candidates dropped because their
    // bytes could no longer be read (the mapping went away).
    std::vector<Size> dropped;
};

// Every slot of layout in regions that condition (Unknown or Equal) holds for.
[[nodiscard]] ScanResult firstScan(const EditBuffer& buffer, std::vector<ScanRegion> regions,
                                   const ScanLayout& layout, const ScanCondition& condition,
                                   const ScanSettings& settings, WorkProgress* progress = nullptr);

// The candidates of previous that condition still holds for, with their
// values now. readable, when given, are the regions that may be read now: a
// block no longer inside one of them is dropped without a read.
[[nodiscard]] ScanResult narrowScan(const EditBuffer& buffer, const CandidateSet& previous,
                                    const ScanCondition& condition, const ScanSettings& settings,
                                    const std::vector<ScanRegion>* readable = nullptr,
                                    WorkProgress* progress = nullptr);

// The bytes the first scan reads, for progress.
[[nodiscard]] Size scannedBytes(const std::vector<ScanRegion>& regions);

} // namespace tav
