/*
 * Lets one long job run at a time and names the commands still allowed meanwhile; the flag it
 * raises is what the dispatch and the menus test.
 */
#include "shell/long_work.h"

#include "shell/app_state.h"
#include "shell/command_ids.h"
#include "shell/user_interface.h"

namespace tav {

WorkOutcome runLongWork(AppState& state, UserInterface& ui, const LongWork& work) {
    if (state.workRunning) {
        return WorkOutcome::Cancelled;
    }
    WorkProgress progress(work.total);
    state.workRunning = true;
    // Lowers the flag even if runWork throws; otherwise the other commands would stay blocked.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{state.workRunning};
    return ui.runWork(work, progress);
}

bool runsBesideWork(int id) {
    switch (id) {
    case IDM_ABOUT:
    case IDM_EXIT_ON_CLOSE:
    case IDM_ROTATE_SCREEN:
    case IDM_GO_TO:
    case IDM_CLEAR_HISTORY:
    case IDM_INSPECTOR:
    case ID_UPPER_TITLE:
    case ID_LOWER_TITLE:
    case ID_POSITION_FIELD:
    case ID_SIZE_FIELD:
    case ID_VALUE_FIELD:
        return true;
    default:
        // Bookmark insert (40039) and reset (40049) fall outside the range and stay blocked.
        return (id >= IDM_SHOW_OFFSET && id <= IDM_ZOOM_IN) ||
               (id >= IDM_BOOKMARK_FIRST && id <= IDM_BOOKMARK_LAST);
    }
}

} // namespace tav
