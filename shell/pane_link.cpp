/*
 * Keeps the two panes scrolling together while the link is on and differences are shown, and
 * stores the switch in the state file between starts.
 */
#include "shell/pane_link.h"

#include "settings/state_file.h"
#include "shell/status.h"

namespace tav {

bool panesLinked(const AppState& state) {
    return state.linkPanes && state.settings.showDiffs != 0;
}

int toggleLinkPanesCommand(AppState& state, UserInterface& ui) {
    state.linkPanes = !state.linkPanes;
    // A state file that cannot be written costs only the memory of the
    // switch at the next start.
    if (!state.stateFilePath.empty()) {
        static_cast<void>(
            storeStateValue(state.stateFilePath, LINK_PANES_STATE_KEY, state.linkPanes ? "1" : "0"));
    }
    if (panesLinked(state)) {
        followLinkedPane(state, *state.activePane);
    }
    return refreshStatus(state, ui);
}

void restoreLinkPanes(AppState& state) {
    // Only a stored "0" turns the link off; other values leave it on.
    state.linkPanes = readStateFile(state.stateFilePath).value(LINK_PANES_STATE_KEY) != "0";
}

bool followLinkedPane(AppState& state, const BufferPane& leader) {
    if (!panesLinked(state)) {
        return false;
    }
    BufferPane& follower = state.otherPane(leader);
    // Equal tops count as no move, so the caller gets false.
    if (follower.topAddress == leader.topAddress) {
        return false;
    }
    follower.setTop(leader.topAddress);
    return true;
}

} // namespace tav
