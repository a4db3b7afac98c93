/*
 * Changes the length of the active pane's buffer and its typing mode. Inserting, deleting and
 * turning insert mode on first ask the pane why its layout is fixed, and a non-empty reason ends
 * the request with an error message. insertCommand() then hands its bytes to
 * insertBeforeSelection(), which takes the failure text as a parameter so that other commands can
 * insert bytes of their own. The insert and delete commands refresh the status on each way out,
 * refused or not.
 */
#include "commands/layout_commands.h"

#include "pane/pane_input.h"
#include "commands/data_commands.h"
#include "commands/status.h"

#include <algorithm>
#include <new>

namespace tav {

namespace {

constexpr const char* INSERT_FAILURE = "Cannot insert the bytes!";
constexpr const char* DELETE_FAILURE = "Cannot delete the bytes!";

void sayRefusal(UserInterface& ui, const char* text, const std::string& why) {
    ui.showMessage({text, why, MessageButtons::Ok, MessageIcon::Error});
}

} // namespace

bool insertBeforeSelection(AppState& state, UserInterface& ui, std::vector<Byte>&& bytes,
                           const char* failureText) {
    BufferPane& pane = *state.activePane;
    // Read before the insert, because the pane's view follows the buffer's moves and the selection
    // may have shifted afterwards. With start 0x10 and three bytes, the selection becomes 0x10 to
    // 0x12.
    const Address start = pane.view().selection.start();
    const Size length = bytes.size();
    if (!pane.insertBytes(start, std::move(bytes))) {
        sayRefusal(ui, failureText, pane.lastError());
        return false;
    }
    pane.view().setSelection(start, length);
    // Character editing is kept; any other state goes back to the high nibble, so that the next
    // hex digit starts a whole byte.
    pane.view().editState =
        pane.view().editState == EditState::Character ? EditState::Character : EditState::HighNibble;
    return true;
}

int insertCommand(AppState& state, UserInterface& ui) {
    BufferPane& pane = *state.activePane;
    // Asked before the input is read, so that a fixed layout is reported with its own reason,
    // whatever the input holds.
    if (const std::string why = pane.whyLayoutIsFixed(); !why.empty()) {
        sayRefusal(ui, INSERT_FAILURE, why);
        return refreshStatus(state, ui);
    }
    const auto pattern = typedBytesOrSay(ui);
    if (!pattern) {
        return refreshStatus(state, ui);
    }
    std::vector<Byte> bytes;
    try {
        // Copies only the first count bytes of the pattern, the part that is in use.
        bytes.assign(pattern->bytes.begin(),
                     pattern->bytes.begin() + static_cast<std::ptrdiff_t>(pattern->count));
    } catch (const std::bad_alloc&) {
        sayRefusal(ui, INSERT_FAILURE, "There is not enough memory for the bytes");
        return refreshStatus(state, ui);
    }
    insertBeforeSelection(state, ui, std::move(bytes), INSERT_FAILURE);
    return refreshStatus(state, ui);
}

int deleteCommand(AppState& state, UserInterface& ui) {
    BufferPane& pane = *state.activePane;
    if (const std::string why = pane.whyLayoutIsFixed(); !why.empty()) {
        sayRefusal(ui, DELETE_FAILURE, why);
        return refreshStatus(state, ui);
    }
    // Only the selected bytes within the data go; a selection past its end
    // (where typing would append) has none to delete.
    if (deleteSelectedBytes(pane) == DeleteOutcome::Refused) {
        sayRefusal(ui, DELETE_FAILURE, pane.lastError());
    }
    return refreshStatus(state, ui);
}

bool setInsertMode(AppState& state, UserInterface& ui, bool insert) {
    BufferPane& pane = *state.activePane;
    if (insert) {
        if (const std::string why = pane.whyLayoutIsFixed(); !why.empty()) {
            sayRefusal(ui, "Insert mode is not available here!", why);
            return false;
        }
    }
    pane.view().insertMode = insert;
    refreshStatus(state, ui);
    return true;
}

// Returns 1 even when setInsertMode() refused, since the refusal has been shown by then.
int switchInsertModeCommand(AppState& state, UserInterface& ui) {
    setInsertMode(state, ui, !state.activePane->view().insertMode);
    return 1;
}

} // namespace tav
