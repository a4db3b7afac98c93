/*
 * Runs one long body at a time through the user interface: workRunning is raised before the run
 * and lowered by clear's destructor, even when an exception leaves.
 */
#include "commands/long_work.h"

#include "commands/app_state.h"
#include "commands/user_interface.h"

namespace tav {

WorkOutcome runLongWork(AppState& state, UserInterface& ui, const LongWork& work) {
    if (state.workRunning) {
        return WorkOutcome::Cancelled;
    }
    WorkProgress progress(work.total);
    state.workRunning = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{state.workRunning};
    return ui.runWork(work, progress);
}

} // namespace tav
