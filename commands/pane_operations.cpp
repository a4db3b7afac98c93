/*
 * Puts a file, a process or nothing into the active pane, and saves the pane to a file. An open
 * that fails returns before the range, alignment, bookmarks or title are touched. After a
 * successful one the range is set first, then any alignment ends, the bookmarks are loaded and the
 * title and status are renewed; recovery is offered last, when the pane is fully set up. A save
 * writes the file as long work and lets the pane take it over afterwards.
 */
#include "commands/pane_operations.h"

#include "commands/align_commands.h"
#include "commands/long_work.h"
#include "commands/named_bookmarks.h"
#include "commands/process_write.h"
#include "commands/recovery.h"
#include "commands/status.h"
#include "source/source_opening.h"

namespace tav {

// "/tmp/a.bin" gives "a.bin"; a name without a slash comes back whole, and one ending in a slash
// gives an empty string.
std::string fileNamePart(const std::string& name) {
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

namespace {

// An alignment describes the buffers it was made of: another one in a pane
// ends it, and the panes go back to their own rows.
void forgetAlignment(AppState& state) {
    if (state.alignment) {
        unalignPanes(state);
    }
}

} // namespace

bool resetActivePane(AppState& state, UserInterface& ui, const std::string& title) {
    BufferPane& pane = *state.activePane;
    pane.close();
    pane.setRange(true, 0, 0);
    forgetAlignment(state);
    // Comes after close(), because the load goes by the file the pane has at that moment and
    // clears the list when there is none.
    loadNamedBookmarks(state, pane);
    ui.setPaneTitle(state.slotOf(pane), title);
    return refreshStatus(state, ui);
}

void showLowerPaneBeside(AppState& state, UserInterface& ui, const BufferPane& opened) {
    // The upper pane needs no change of layout, and view mode 0 already splits the height between
    // the panes.
    if (&opened != &state.lowerPane || state.settings.viewMode == 0) {
        return;
    }
    state.settings.viewMode = 0;
    ui.layoutMainWindow();
}

bool openFileInActivePane(AppState& state, UserInterface& ui, const std::string& path, Address placement) {
    BufferPane& pane = *state.activePane;
    if (!pane.open(openFileSource(path), path, placement)) {
        return false;
    }
    pane.setRange(true, 0, 0);
    forgetAlignment(state);
    loadNamedBookmarks(state, pane);
    ui.setPaneTitle(state.slotOf(pane), fileNamePart(pane.displayName(true)));
    refreshStatus(state, ui);
    offerRecovery(state, ui, pane);
    return true;
}

SaveOutcome saveActivePane(AppState& state, UserInterface& ui, const std::string& path, TargetWay way) {
    BufferPane& pane = *state.activePane;
    std::unique_ptr<FileSource> saved;
    std::string error;
    SaveProblem problem = SaveProblem::None;
    pane.announceCommit();
    const LongWork writing{"Saving", pane.savedByteCount(), [&](WorkProgress& progress) {
                               saved = pane.writeSavedFile(path, error, &progress, way, &problem);
                               // A write that failed without being cancelled still returns true,
                               // so that it counts as finished work and its cause is sorted out
                               // below. Only a missing file after a cancel returns false; a file
                               // completed before the cancel took effect is kept.
                               return saved != nullptr || !progress.cancelled();
                           }};
    // Also taken when other work is already running: the body then never ran, and the pane has
    // taken no new file.
    if (runLongWork(state, ui, writing) == WorkOutcome::Cancelled) {
        refreshStatus(state, ui);
        return SaveOutcome::Cancelled;
    }
    if (!pane.takeSavedFile(std::move(saved), path, error)) {
        // problem was filled in by the write, and separates the two cases a caller can answer from
        // a plain failure.
        return problem == SaveProblem::SourceChanged ? SaveOutcome::SourceChanged
               : problem == SaveProblem::NeedsChoice ? SaveOutcome::NeedsChoice
                                                     : SaveOutcome::Failed;
    }
    pane.setRange(false, 0, 0);
    ui.setPaneTitle(state.slotOf(pane), fileNamePart(pane.displayName(true)));
    refreshStatus(state, ui);
    return SaveOutcome::Saved;
}

bool openProcessInActivePane(AppState& state, UserInterface& ui, const std::string& name,
                             std::int64_t processId, Address memoryBase, Address goToAddress) {
    BufferPane& pane = *state.activePane;
    if (!pane.open(openProcessSource(processId), name)) {
        return false;
    }
    // A memoryBase of 0 means none was given, and the start falls back to the pane's base address,
    // which is read only after the open has succeeded.
    const Address start = memoryBase != 0 ? memoryBase + PROCESS_CODE_OFFSET : pane.baseAddress;
    // Without mappings the range is PROCESS_SPAN from the start.
    pane.setRange(false, pane.memoryMap() == nullptr ? start : 0, 0);
    // A picked module, heap or block is where the user means to look and
    // type, so the selection goes there with the top row.
    const Address place = goToAddress != 0 ? goToAddress : start;
    pane.view().setSelection(place, 1);
    pane.setTop(place);
    forgetAlignment(state);
    loadNamedBookmarks(state, pane);
    // The process id tells two runs of one program apart: "python3 (4242)".
    ui.setPaneTitle(state.slotOf(pane), processLabel(pane));
    refreshStatus(state, ui);
    offerRecovery(state, ui, pane);
    return true;
}

void refreshMappings(BufferPane& pane) {
    // The range is renewed before the top is set again, so that the top is placed with the new
    // range in force. When the refresh returns false, both stay as they are.
    if (pane.refreshMemoryMap()) {
        pane.setRange(false, 0, 0);
        pane.setTop(pane.view().topAddress);
    }
}

} // namespace tav
