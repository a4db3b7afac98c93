/*
 * Keeps the tops of the two panes together in one of two ways. followLinkedPane() chooses: with
 * facing rows present it works in shared row numbers, otherwise it copies the leader's top address
 * to the other pane while linking is in force. The facing way tells a user's move from its own by
 * comparing the views with the tops and the caret recorded in state.facingFollow, so code that
 * places the tops must renew that record too.
 */
#include "commands/pane_link.h"

#include "settings/state_file.h"
#include "commands/status.h"

#include <algorithm>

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
    state.linkPanes = readStateFile(state.stateFilePath).value(LINK_PANES_STATE_KEY) != "0";
}

namespace {

FacingSide sideOf(const AppState& state, const BufferPane& pane) {
    return &pane == &state.upperPane ? FacingSide::Upper : FacingSide::Lower;
}

// Both panes' tops at their first bytes on the shared top row, and taken as followed.
bool placeTopsOnFacingRow(AppState& state) {
    const FacingRows& rows = *state.panes.facing;
    const Size perRow = std::max<Size>(state.panes.bytesPerRow, 1);
    state.panes.facingBytesPerRow = perRow;
    bool moved = false;
    for (BufferPane* pane : {&state.upperPane, &state.lowerPane}) {
        // The row gives an offset into the pane's data, so the base address is added: base 0x1000
        // and offset 0x40 make the top 0x1040.
        const Address top =
            pane->baseAddress + rows.row(sideOf(state, *pane), state.panes.facingTop, perRow).offset;
        if (pane->view().topAddress != top) {
            pane->setTop(top);
            moved = true;
        }
    }
    // Read back from the views instead of reusing the computed address, so that wherever setTop()
    // left a pane counts as followed and the next call does not mistake it for a move of the
    // leader.
    state.facingFollow.upperTop = state.upperPane.view().topAddress;
    state.facingFollow.lowerTop = state.lowerPane.view().topAddress;
    return moved;
}

bool followFacingRows(AppState& state, const BufferPane& leader) {
    SharedPaneState& panes = state.panes;
    const FacingRows& rows = *panes.facing;
    const Size perRow = std::max<Size>(panes.bytesPerRow, 1);
    AppState::FacingFollow& follow = state.facingFollow;
    const Address leaderTop = &leader == &state.upperPane ? follow.upperTop : follow.lowerTop;
    if (leader.view().topAddress != leaderTop) {
        panes.facingTop =
            rows.rowOf(sideOf(state, leader), leader.view().topAddress - leader.baseAddress, perRow);
    }
    const BufferPane& active = *state.activePane;
    const Address caret = active.view().selection.start();
    // The caret is followed only when it or the active pane has changed; otherwise scrolling away
    // from a resting caret would be pulled straight back.
    if (caret != follow.caret || &active != follow.caretPane) {
        const Size row = rows.rowOf(sideOf(state, active), caret - active.baseAddress, perRow);
        const Size inView = std::max<Size>(panes.facingRowsInView, 1);
        if (row < panes.facingTop) {
            panes.facingTop = row;
        } else if (row >= panes.facingTop + inView) {
            // Scrolls just far enough to make the caret's row the last one in view: with top 10,
            // 20 rows in view and row 35, the top becomes 16 and rows 16 to 35 show.
            panes.facingTop = row - inView + 1;
        }
        follow.caret = caret;
        follow.caretPane = &active;
    }
    return placeTopsOnFacingRow(state);
}

} // namespace

void placeFacingTop(AppState& state, Size row) {
    if (!state.panes.facing) {
        return;
    }
    state.panes.facingTop = row;
    placeTopsOnFacingRow(state);
    // With the caret recorded as followed, the next followFacingRows() does not scroll back to it
    // when the new top row has left it out of view.
    state.facingFollow.caretPane = state.activePane;
    state.facingFollow.caret = state.activePane->view().selection.start();
}

bool followLinkedPane(AppState& state, const BufferPane& leader) {
    if (state.panes.facing) {
        return followFacingRows(state, leader);
    }
    if (!panesLinked(state)) {
        return false;
    }
    BufferPane& follower = state.otherPane(leader);
    if (follower.view().topAddress == leader.view().topAddress) {
        return false;
    }
    follower.setTop(leader.view().topAddress);
    return true;
}

} // namespace tav
