#pragma once
// The long part of a command: a search through gigabytes, a save, a fill of
// a large selection. The command prepares it on the window's thread, hands it
// to the user interface to run (the window runs it on a thread of its own
// and stays responsive; the batch mode and the tests run it in place), and
// applies its result afterwards on the window's thread exactly as it would
// have without it.
//
// The body reads only what stays put while it runs: the buffers' bytes
// (their patches and sources are not changed meanwhile: the commands that
// would change them are refused while work runs, as the command table's
// besideWork says) and copies the command made beforehand. It never reaches
// the user interface, the panes' selection or their view; it writes its
// result into variables the command owns.

#include "source/types.h"
#include "source/work_progress.h"

#include <functional>
#include <string>

namespace tav {

class UserInterface;
struct AppState;

struct LongWork {
    // What the status row calls it while it runs: "Searching", "Saving"...
    std::string label;
    // The bytes it expects to go through; 0 when it cannot tell.
    Size total = 0;
    // Does the work, reporting to progress; returns false when it stopped
    // because progress asked it to, having changed nothing.
    std::function<bool(WorkProgress& progress)> body;
};

enum class WorkOutcome { Finished, Cancelled };

// Runs work through ui, with state.workRunning set meanwhile. Work asked for
// while other work runs is not started and reports Cancelled.
WorkOutcome runLongWork(AppState& state, UserInterface& ui, const LongWork& work);

} // namespace tav
