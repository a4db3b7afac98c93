/*
 * Aligns the two panes' contents, steps through the differences found, and copies one side of a
 * difference over the other. The alignment is kept in the shared state with the change counts both
 * panes had when it was made, and those counts later tell whether it still fits the buffers. From
 * it the facing rows are derived, which have to be rebuilt after each change to the alignment.
 * Differences hold offsets from a pane's start, while selections and patches take addresses, so
 * the pane's base address is added or subtracted at each crossing. Stepping and copying first
 * offer to align again when the panes have changed.
 */
#include "commands/align_commands.h"

#include "commands/app_state.h"
#include "pane/pane_rows.h"
#include "commands/long_work.h"
#include "commands/pane_link.h"
#include "commands/status.h"
#include "commands/user_interface.h"
#include "commands/view_panels.h"

#include <algorithm>

#include <cstddef>
#include <cstdio>
#include <vector>
#include <memory>
#include <optional>

namespace tav {
namespace {

// Each pane selects its own side of difference (one byte where it has none)
// and scrolls to it.
void showBothSides(AppState& state, const AlignedDifference& difference) {
    const auto show = [&state](BufferPane& pane, Size offset, Size length) {
        const Address place = pane.baseAddress + offset;
        pane.view().setSelection(place, std::max<Size>(length, 1));
        pane.setTop(rowStartOf(pane, place, static_cast<Size>(state.panes.bytesPerRow)));
    };
    // Each pane is scrolled on its own first; with facing rows shown, placeFacingTop below then
    // sets the position for both, so it has to come last.
    show(state.upperPane, difference.upper, difference.upperLength);
    show(state.lowerPane, difference.lower, difference.lowerLength);
    // Aligned panes bring the difference's first row to the top: the side
    // that has more bytes there starts it (the other shows a band).
    if (state.panes.facing) {
        // With equal lengths the upper side decides. With 0 bytes above and 16 below, the row is
        // looked up from the lower offset, as the upper side has no bytes of its own there.
        const bool upperLonger = difference.upperLength >= difference.lowerLength;
        placeFacingTop(state, state.panes.facing->rowOf(upperLonger ? FacingSide::Upper : FacingSide::Lower,
                                                        upperLonger ? difference.upper : difference.lower,
                                                        static_cast<Size>(state.panes.bytesPerRow)));
    }
}

// Upper-case digits with no prefix or padding; a 64-bit value needs at most 16 of them, so the
// buffer has room to spare.
void appendHex(std::string& line, std::uint64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(value));
    line += digits;
}

// The facing rows of the alignment: the stretches the two share between
// its differences, and the differences.
std::shared_ptr<const FacingRows> facingRowsOf(const Alignment& alignment, Size upperSize, Size lowerSize) {
    // With sizes 100 and 104 and one difference of 0 bytes at upper 40 against 4 bytes at lower
    // 40, the stretches are 40 shared bytes on each side, then 0 against 4 marked as different,
    // then 60 shared bytes from upper 40 and lower 44.
    std::vector<FacingStretch> stretches;
    // At most one shared stretch before each difference, the difference itself, and one shared
    // stretch after the last.
    stretches.reserve(alignment.differences.size() * 2 + 1);
    // Where the last stretch ended on each side; the next one starts there, so the stretches leave
    // no gap.
    Size upper = 0;
    Size lower = 0;
    // Adds nothing when both sides are empty, as before a difference at offset 0. A stretch whose
    // sides have unequal lengths is marked as different, because its bytes cannot pair one to one.
    const auto addShared = [&](Size upperEnd, Size lowerEnd) {
        if (upperEnd > upper || lowerEnd > lower) {
            stretches.push_back(
                {upper, upperEnd - upper, lower, lowerEnd - lower, upperEnd - upper != lowerEnd - lower});
        }
    };
    for (const AlignedDifference& difference : alignment.differences) {
        // The max keeps a stretch's length from going below zero should a difference start before
        // the previous one ended.
        addShared(std::max(difference.upper, upper), std::max(difference.lower, lower));
        stretches.push_back(
            {difference.upper, difference.upperLength, difference.lower, difference.lowerLength, true});
        upper = difference.upper + difference.upperLength;
        lower = difference.lower + difference.lowerLength;
    }
    addShared(std::max(upperSize, upper), std::max(lowerSize, lower));
    return std::make_shared<const FacingRows>(std::move(stretches));
}

} // namespace

// Has to run after each change to state.alignment, as the facing rows are a separate structure
// built from it and from the panes' present sizes.
void showAlignmentInPanes(AppState& state) {
    if (!state.alignment) {
        state.panes.facing.reset();
        state.panes.facingTop = 0;
        return;
    }
    state.panes.facing = facingRowsOf(state.alignment->alignment, state.upperPane.size, state.lowerPane.size);
    // The rows at the active pane's top face each other from now on.
    const BufferPane& active = *state.activePane;
    // Kept at 1 or more, so a pane width that is not yet known does not leave a row of zero bytes
    // here.
    state.panes.facingBytesPerRow = std::max<Size>(state.panes.bytesPerRow, 1);
    state.panes.facingTop = state.panes.facing->rowOf(
        &active == &state.upperPane ? FacingSide::Upper : FacingSide::Lower,
        active.view().topAddress - active.baseAddress, static_cast<Size>(state.panes.bytesPerRow));
}

bool alignPanes(AppState& state, UserInterface& ui) {
    // Checked for both panes before any work starts, so a refusal leaves an earlier alignment as
    // it was.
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
    // The body captures locals by reference, so it must not be run after this function returns. It
    // returns false when alignBuffers was cancelled.
    work.body = [&](WorkProgress& progress) {
        alignment = alignBuffers(state.upperPane, state.lowerPane, &progress);
        return !alignment->cancelled;
    };
    // The state is touched only past this point: a cancelled run keeps the previous alignment and
    // its facing rows.
    if (runLongWork(state, ui, work) == WorkOutcome::Cancelled || !alignment || alignment->cancelled) {
        return false;
    }
    state.alignment =
        PaneAlignment{std::move(*alignment), state.upperPane.changeCount(), state.lowerPane.changeCount()};
    // Counted up wherever the stored alignment is replaced, edited or dropped.
    ++state.alignmentChanges;
    showAlignmentInPanes(state);
    return true;
}

// Without an alignment nothing is stale. The counts are compared for inequality, so one that went
// down makes the alignment stale as well.
bool alignmentIsStale(const AppState& state) {
    return state.alignment && (state.alignment->upperChanges != state.upperPane.changeCount() ||
                               state.alignment->lowerChanges != state.lowerPane.changeCount());
}

namespace {

// A stale alignment is offered to be made again; true when the alignment
// is fresh (was, or is now).
bool offerToAlignAgain(AppState& state, UserInterface& ui) {
    if (!alignmentIsStale(state)) {
        return true;
    }
    const MessageAnswer answer =
        ui.showMessage({"The panes have changed since they were aligned.", "Align them again?",
                        MessageButtons::YesNo, MessageIcon::Question});
    // Saying no and cancelling the new alignment both end the caller's command. After a yes the
    // list of differences is a new one, so callers must take references and check indexes only
    // after this returns.
    if (answer != MessageAnswer::Yes || !alignPanes(state, ui)) {
        return false;
    }
    ui.refreshViews();
    return true;
}

} // namespace

int stepAlignedDifference(AppState& state, UserInterface& ui, bool next) {
    if (!state.alignment) {
        return 0;
    }
    if (!offerToAlignAgain(state, ui)) {
        return refreshStatus(state, ui);
    }
    const bool upperActive = state.activePane == &state.upperPane;
    const Address base = upperActive ? state.upperPane.baseAddress : state.lowerPane.baseAddress;
    const Address selected = state.activePane->view().selection.start();
    const std::vector<AlignedDifference>& differences = state.alignment->alignment.differences;
    // The active pane's own side of a difference.
    const auto placeOf = [&](const AlignedDifference& difference) {
        return base + (upperActive ? difference.upper : difference.lower);
    };
    const AlignedDifference* found = nullptr;
    // The search relies on the differences being in ascending order. Both comparisons are strict,
    // so a difference already selected is passed over: with places 10, 50 and 90 and the selection
    // at 50, next finds 90 and previous finds 10.
    if (next) {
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
    showBothSides(state, *found);
    refreshStatus(state, ui);
    return 1;
}

void unalignPanes(AppState& state) {
    // The alignment goes first, because showAlignmentInPanes clears the facing rows only when it
    // finds none.
    state.alignment.reset();
    ++state.alignmentChanges;
    showAlignmentInPanes(state);
}

int alignPanesCommand(AppState& state, UserInterface& ui) {
    const bool aligned = alignPanes(state, ui);
    // The list of what the alignment found comes with it.
    if (aligned && !state.differencesPanelShown) {
        setViewShown(state, ui, View::DifferencesPanel, true);
    }
    ui.refreshViews();
    refreshStatus(state, ui);
    return aligned ? 1 : 0;
}

int unalignPanesCommand(AppState& state, UserInterface& ui) {
    unalignPanes(state);
    ui.refreshViews();
    return refreshStatus(state, ui);
}

int showAlignedDifference(AppState& state, UserInterface& ui, std::size_t index) {
    if (!state.alignment || index >= state.alignment->alignment.differences.size()) {
        return 0;
    }
    showBothSides(state, state.alignment->alignment.differences[index]);
    refreshStatus(state, ui);
    return 1;
}

int takeAlignedDifference(AppState& state, UserInterface& ui, std::size_t index, bool fromUpper) {
    // The index is checked after the offer, since aligning again may leave a shorter list.
    if (!state.alignment || !offerToAlignAgain(state, ui) ||
        index >= state.alignment->alignment.differences.size()) {
        return refreshStatus(state, ui);
    }
    const AlignedDifference difference = state.alignment->alignment.differences[index];
    BufferPane& source = fromUpper ? state.upperPane : state.lowerPane;
    BufferPane& target = fromUpper ? state.lowerPane : state.upperPane;
    const Size sourceOffset = fromUpper ? difference.upper : difference.lower;
    const Size sourceLength = fromUpper ? difference.upperLength : difference.lowerLength;
    const Size targetOffset = fromUpper ? difference.lower : difference.upper;
    const Size targetLength = fromUpper ? difference.lowerLength : difference.upperLength;
    const char* refusal =
        fromUpper ? "Cannot take the upper pane's bytes!" : "Cannot take the lower pane's bytes!";
    // Equal lengths need only an overwrite, so a target whose layout is fixed is still accepted in
    // that case.
    if (sourceLength != targetLength) {
        if (const std::string fixed = target.whyLayoutIsFixed(); !fixed.empty()) {
            ui.showMessage({refusal,
                            "Here the upper pane has " + std::to_string(difference.upperLength) +
                                " bytes and the lower pane " + std::to_string(difference.lowerLength) +
                                ": making them equal needs bytes inserted or deleted. " + fixed,
                            MessageButtons::Ok, MessageIcon::Warning});
            return refreshStatus(state, ui);
        }
    }
    // The source is read in full before the target is touched, so a short read changes nothing.
    std::vector<Byte> bytes(sourceLength);
    if (source.read(source.baseAddress + sourceOffset, sourceLength, bytes.data()) != sourceLength) {
        ui.showMessage({refusal, "The bytes could not be read.", MessageButtons::Ok, MessageIcon::Error});
        return refreshStatus(state, ui);
    }
    // The bytes both sides have are overwritten; the rest is inserted or
    // deleted after them, joined to the overwrite: one Undo takes it all back.
    const Address at = target.baseAddress + targetOffset;
    // With 6 source bytes for 4 target bytes, 4 are overwritten and 2 inserted after them; with 2
    // for 5, 2 are overwritten and 3 deleted. When either side is empty, common is 0: there is no
    // overwrite, and so nothing for the insert or delete to join.
    const Size common = std::min(sourceLength, targetLength);
    bool kept = common == 0 || target.addPatch(at, common, bytes.data());
    if (kept && sourceLength > targetLength) {
        kept = target.insertBytes(at + common, sourceLength - common, bytes.data() + common, common != 0);
    } else if (kept && sourceLength < targetLength) {
        kept = target.deleteBytes(at + common, targetLength - common, common != 0);
    }
    if (!kept) {
        ui.showMessage({refusal, target.lastError(), MessageButtons::Ok, MessageIcon::Error});
        return refreshStatus(state, ui);
    }
    // What follows the difference on the target side moved by the change of
    // its length.
    for (std::size_t later = index + 1; later < state.alignment->alignment.differences.size(); ++later) {
        AlignedDifference& moved = state.alignment->alignment.differences[later];
        Size& offset = fromUpper ? moved.lower : moved.upper;
        offset = offset + sourceLength - targetLength;
    }
    // The two sides agree now: the difference leaves the alignment, which
    // describes the buffers as they are after the patch.
    PaneAlignment& aligned = *state.alignment;
    aligned.alignment.differences.erase(aligned.alignment.differences.begin() +
                                        static_cast<std::ptrdiff_t>(index));
    // Without the new counts this command's own patch would make the alignment stale, and the next
    // step would ask to align again.
    aligned.upperChanges = state.upperPane.changeCount();
    aligned.lowerChanges = state.lowerPane.changeCount();
    ++state.alignmentChanges;
    // Called before the active pane changes, so the facing rows are placed by the top of the pane
    // that was active until now.
    showAlignmentInPanes(state);
    target.view().setSelection(target.baseAddress + targetOffset, std::max<Size>(sourceLength, 1));
    // The pane that took the bytes becomes the active one, so Undo (and
    // the status row) is about what changed.
    state.activePane = &target;
    ui.focusPane(state.slotOf(target));
    ui.refreshViews();
    refreshStatus(state, ui);
    return 1;
}

// Five fields split by tabs: the kind, then address and length for the upper side and for the
// lower, in hex. With both bases 0, upper offset 64 with no bytes against lower offset 64 with 4
// gives 40, 0, 40, 4 after the kind.
std::string differenceLine(const AlignedDifference& difference, Address upperBase, Address lowerBase) {
    std::string line = differenceKindName(difference.kind);
    line += '\t';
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
