/*
 * Aligns the two panes' contents, steps through the differences found and formats a difference as
 * a line of text. The shared state is state.alignment: alignPanes fills it, unalignPanes empties
 * it, and stepping needs it. It is stored with both panes' change counts, so that a later edit
 * shows up as a mismatch and the user is asked before old offsets are used. Differences hold
 * offsets into each buffer, and a pane's base address is added to get a place in it.
 */
#include "shell/align_commands.h"

#include "shell/app_state.h"
#include "pane/pane_rows.h"
#include "shell/long_work.h"
#include "shell/status.h"
#include "shell/user_interface.h"

#include <algorithm>

#include <cstdio>
#include <optional>

namespace tav {
namespace {

// Uppercase without leading zeros; a 64-bit value needs at most 16 digits and the terminator.
void appendHex(std::string& line, std::uint64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(value));
    line += digits;
}

} // namespace

bool alignPanes(AppState& state, UserInterface& ui) {
    // Both panes are checked before any work starts, and the message names the first one that is a
    // process.
    for (const BufferPane* pane : {&state.upperPane, &state.lowerPane}) {
        if (pane->isProcess()) {
            ui.showMessage(
                {"Cannot align the panes!",
                 pane->displayName(false) +
                     " is a process: its memory neither grows nor shrinks, so nothing in it moves. "
                     "Find Next Difference compares it byte for byte.",
                 MessageButtons::Ok, MessageIcon::Warning});
            return false;
        }
    }
    std::optional<Alignment> alignment;
    LongWork work;
    work.label = "Aligning";
    work.total = state.upperPane.size + state.lowerPane.size;
    // The result leaves through the captured optional, because the body itself returns only
    // whether the work ran to its end.
    work.body = [&](WorkProgress& progress) {
        alignment = alignBuffers(state.upperPane, state.lowerPane, &progress);
        return !alignment->cancelled;
    };
    // Nothing is stored until the work is complete, so after a cancel an earlier alignment is
    // still in place.
    if (runLongWork(state, ui, work) == WorkOutcome::Cancelled || !alignment || alignment->cancelled) {
        return false;
    }
    state.alignment =
        PaneAlignment{std::move(*alignment), state.upperPane.changeCount(), state.lowerPane.changeCount()};
    return true;
}

bool alignmentIsStale(const AppState& state) {
    // False when there is no alignment at all, so callers that need one must test for it
    // separately. A change in either pane is enough.
    return state.alignment && (state.alignment->upperChanges != state.upperPane.changeCount() ||
                               state.alignment->lowerChanges != state.lowerPane.changeCount());
}

int stepAlignedDifference(AppState& state, UserInterface& ui, bool next) {
    if (!state.alignment) {
        return 0;
    }
    // Declining the offer, or a new alignment that does not complete, ends the step with the
    // selection unmoved.
    if (alignmentIsStale(state)) {
        const MessageAnswer answer =
            ui.showMessage({"The panes have changed since they were aligned.", "Align them again?",
                            MessageButtons::YesNo, MessageIcon::Question});
        if (answer != MessageAnswer::Yes || !alignPanes(state, ui)) {
            return refreshStatus(state, ui);
        }
    }
    const bool upperActive = state.activePane == &state.upperPane;
    const Address base = upperActive ? state.upperPane.baseAddress : state.lowerPane.baseAddress;
    const Address selected = state.activePane->selection.start();
    // Bound only after a possible new alignment, which replaces the stored one and would leave an
    // earlier reference dangling.
    const std::vector<AlignedDifference>& differences = state.alignment->alignment.differences;
    // The active pane's own side of a difference.
    const auto placeOf = [&](const AlignedDifference& difference) {
        return base + (upperActive ? difference.upper : difference.lower);
    };
    const AlignedDifference* found = nullptr;
    if (next) {
        // Strict comparison keeps the step from finding the selected difference again. With places
        // 0x10, 0x40 and 0x80 and the selection at 0x40, next finds 0x80 and the backward search
        // finds 0x10. Both searches take the first hit, so they rely on the list being in
        // ascending order.
        const auto after = std::find_if(differences.begin(), differences.end(),
                                        [&](const AlignedDifference& d) { return placeOf(d) > selected; });
        found = after == differences.end() ? nullptr : &*after;
    } else {
        const auto before = std::find_if(differences.rbegin(), differences.rend(),
                                         [&](const AlignedDifference& d) { return placeOf(d) < selected; });
        found = before == differences.rend() ? nullptr : &*before;
    }
    if (found == nullptr) {
        ui.showMessage(
            {next ? "End of file/block has been reached." : "Start of file/block has been reached.", "",
             MessageButtons::Ok, MessageIcon::Information});
        return refreshStatus(state, ui);
    }
    const auto show = [&state](BufferPane& pane, Size offset, Size length) {
        const Address place = pane.baseAddress + offset;
        // A difference can have length 0 on one side, where the other pane has extra bytes. One
        // byte is selected there to mark the spot.
        pane.setSelection(place, std::max<Size>(length, 1));
        pane.setTop(rowStartOf(pane, place, static_cast<Size>(state.panes.bytesPerRow)));
    };
    // Both panes move, each to its own offset, whichever is active; the active one only decides
    // which difference is chosen.
    show(state.upperPane, found->upper, found->upperLength);
    show(state.lowerPane, found->lower, found->lowerLength);
    refreshStatus(state, ui);
    return 1;
}

void unalignPanes(AppState& state) {
    // From here on stepAlignedDifference returns 0 at once.
    state.alignment.reset();
}

std::string differenceLine(const AlignedDifference& difference, Address upperBase, Address lowerBase) {
    std::string line = differenceKindName(difference.kind);
    line += '\t';
    // Five columns parted by tabs: kind, then address and length for the upper and the lower pane,
    // in hexadecimal. Base 0x400000 with offset 0x1F and length 16 gives "40001F" and "10".
    appendHex(line, upperBase + difference.upper);
    line += '\t';
    appendHex(line, difference.upperLength);
    line += '\t';
    appendHex(line, lowerBase + difference.lower);
    line += '\t';
    appendHex(line, difference.lowerLength);
    return line;
}

} // namespace tav
