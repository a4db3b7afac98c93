#pragma once
// Running work's progress on a terminal, as one line rewritten in place
// ("\rSearching 43%  2.1 GB/s", the way dd status=progress does it) and
// erased when the work ends, so that the script's own output follows on a
// clean line. The work runs on the calling thread; a second thread prints.

#include "commands/long_work.h"
#include "commands/progress_text.h"

#include <ostream>

namespace tav {

struct ProgressLineTarget {
    // Where the line goes; none prints nothing.
    std::ostream* stream = nullptr;
    // How long work runs before its first line; at 0 the first line comes
    // before the work starts.
    int delayMilliseconds = PROGRESS_DELAY_MILLISECONDS;
};

// Runs work with progress, printing its line to target meanwhile.
WorkOutcome runShowingProgressLine(const LongWork& work, WorkProgress& progress,
                                   const ProgressLineTarget& target);

} // namespace tav
