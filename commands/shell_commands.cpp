#include "commands/shell_commands.h"

#include "commands/commands.h"
#include "commands/key_list.h"
#include "commands/data_commands.h"
#include "commands/dispatch.h"
#include "commands/long_work.h"
#include "commands/pane_operations.h"
#include "commands/process_write.h"
#include "commands/status.h"
#include "source/file_paths.h"

#include <cstdint>

namespace tav {

namespace {

void showError(UserInterface& ui, const std::string& text, const std::string& reason) {
    ui.showMessage({text, reason, MessageButtons::Ok, MessageIcon::Error});
}

std::int32_t toggled(std::int32_t value) {
    return value == 0 ? 1 : 0;
}

// At least one of the hex and character columns stays on: switching one
// off switches the other on.
void switchColumn(std::int32_t& column, std::int32_t& otherColumn) {
    if (column != 0) {
        column = 0;
        otherColumn = 1;
    } else {
        column = 1;
    }
}

// Runs fn with pane as the active buffer, then restores the active buffer.
template <typename Function> auto withActive(AppState& state, BufferPane& pane, Function fn) {
    BufferPane* previous = state.activePane;
    state.activePane = &pane;
    auto result = fn();
    state.activePane = previous;
    return result;
}

// Saves the active pane to path, asking again what the save itself found:
// a target whose other names or owner a new file would lose (write it in
// place, or replace it), and a source another program changed while it was
// saved (save again, or leave it). Failed leaves the reason in lastError().
SaveOutcome saveTo(AppState& state, UserInterface& ui, const std::string& path) {
    BufferPane& pane = *state.activePane;
    TargetWay way = state.saveWay.value_or(TargetWay::Ask);
    while (true) {
        const SaveOutcome saved = saveActivePane(state, ui, path, way);
        if (saved == SaveOutcome::NeedsChoice) {
            if (!state.askHowToSave) {
                showError(ui, "Cannot save the file!",
                          pane.lastError() + " (save --in-place writes it in place, keeping them; save "
                                             "--replace replaces it)");
                return SaveOutcome::Cancelled;
            }
            const MessageAnswer answer =
                ui.showMessage({"Write the file in place, keeping its names and owner? (Not atomic: a backup "
                                "copy stays beside "
                                "it until the write is done.) No replaces it with a new file.",
                                pane.lastError(), MessageButtons::YesNoCancel, MessageIcon::Question});
            if (answer != MessageAnswer::Yes && answer != MessageAnswer::No) {
                return SaveOutcome::Cancelled;
            }
            way = answer == MessageAnswer::Yes ? TargetWay::InPlace : TargetWay::Replace;
            continue;
        }
        if (saved == SaveOutcome::SourceChanged) {
            const MessageAnswer answer =
                ui.showMessage({"The file changed on disk while it was being saved. Save it again over the "
                                "changes?",
                                pane.lastError(), MessageButtons::YesNo, MessageIcon::Warning});
            if (answer != MessageAnswer::Yes) {
                return SaveOutcome::Cancelled;
            }
            continue;
        }
        return saved;
    }
}

} // namespace

SaveOutcome saveActiveBuffer(AppState& state, UserInterface& ui) {
    BufferPane& pane = *state.activePane;
    if (pane.isProcess()) {
        const Size byteCount = patchedByteCount(pane);
        if (byteCount != 0 && !confirmProcessWrite(state, ui, pane, byteCount)) {
            return SaveOutcome::Cancelled;
        }
        pane.announceCommit();
        EditBuffer::ProcessCommit commit;
        const LongWork writing{"Patching", pane.savedByteCount(), [&](WorkProgress& progress) {
                                   commit = pane.writePatchesIntoProcess(&progress);
                                   return !commit.cancelled;
                               }};
        if (runLongWork(state, ui, writing) == WorkOutcome::Cancelled) {
            refreshStatus(state, ui);
            // A cancel puts back what was written; where that failed the
            // process holds part of the patches, which the user must hear.
            if (!commit.rollbackError.empty()) {
                showError(ui, "Cannot put back the process's bytes!", commit.rollbackError);
            }
            return SaveOutcome::Cancelled;
        }
        const bool patched = pane.settleProcessCommit(commit);
        refreshStatus(state, ui);
        if (patched) {
            if (byteCount != 0) {
                reportProcessWrite(ui, pane, byteCount);
            }
            return SaveOutcome::Saved;
        }
        showError(ui, "Cannot patch the process!",
                  commit.rollbackError.empty() ? pane.lastError()
                                               : pane.lastError() + "\n" + commit.rollbackError);
        return SaveOutcome::Failed;
    }
    const std::string ownName = pane.displayName(true);
    if (!ownName.empty()) {
        state.lastFilePath = ownName;
    }
    bool changeAccepted = false;
    while (true) {
        if (!ui.runFileChooser(state.lastFilePath, FileChooserPurpose::Save)) {
            return SaveOutcome::Cancelled;
        }
        // Another file under the chosen name is replaced only when the user
        // says so; No goes back to the chooser. The buffer's own file is the
        // one Save writes back, which asks nothing here.
        if (namesAnotherExistingFile(state.lastFilePath, ownName)) {
            const MessageAnswer answer =
                ui.showMessage({"The file already exists. Do you want to replace it?", state.lastFilePath,
                                MessageButtons::YesNo, MessageIcon::Question});
            if (answer != MessageAnswer::Yes) {
                continue;
            }
        }
        // The bytes not patched come from the file as it was opened: when
        // another program has replaced or rewritten it since, saving would
        // put those old bytes over its work. Yes saves anyway.
        if (!changeAccepted && pane.sourceChangedOnDisk()) {
            const MessageAnswer answer =
                ui.showMessage({"The file has changed on disk since it was opened.", ownName,
                                MessageButtons::YesNo, MessageIcon::Warning});
            if (answer != MessageAnswer::Yes) {
                return SaveOutcome::Cancelled;
            }
            changeAccepted = true;
        }
        const SaveOutcome saved = saveTo(state, ui, state.lastFilePath);
        if (saved != SaveOutcome::Failed) {
            return saved;
        }
        showError(ui, "Cannot save the file!", pane.lastError());
    }
}

bool settleUnsavedChanges(AppState& state, UserInterface& ui, BufferPane& pane) {
    if (!pane.hasPatches()) {
        return true;
    }
    // Exit may ask about a buffer that is not the active one: the detail
    // names the file or process the question is about.
    const MessageAnswer answer = ui.showMessage({"Do you want to save changes?", pane.displayName(true),
                                                 MessageButtons::YesNoCancel, MessageIcon::Question});
    if (answer == MessageAnswer::No) {
        return true;
    }
    if (answer != MessageAnswer::Yes) {
        return false;
    }
    return withActive(state, pane, [&] { return saveActiveBuffer(state, ui); }) == SaveOutcome::Saved;
}

int closeCommand(AppState& state, UserInterface& ui) {
    if (state.settings.exitOnClose != 0) {
        return dispatchCommand(state, ui, Command::Exit);
    }
    ui.hideWindows();
    return 1;
}

// Every buffer with patches is asked about, the active one first, before
// anything is dropped: a Cancel (or a save that did not happen) at any
// question keeps the program running with all its unsaved patches.
int exitCommand(AppState& state, UserInterface& ui) {
    BufferPane& active = *state.activePane;
    if (!settleUnsavedChanges(state, ui, active)) {
        return 0;
    }
    if (!settleUnsavedChanges(state, ui, state.otherPane(active))) {
        return 0;
    }
    // What was not saved now was given up: no journal is left for it.
    if (state.journals != nullptr) {
        state.journals->discardAll();
    }
    resetActivePane(state, ui, "noname");
    ui.endMainLoop();
    return 1;
}

// A Yes whose save did not happen (chooser cancelled, failed commit) stops
// New as a Cancel would: the patches the user asked to keep are not dropped.
int newCommand(AppState& state, UserInterface& ui) {
    if (!settleUnsavedChanges(state, ui, *state.activePane)) {
        return 0;
    }
    return resetActivePane(state, ui, "noname");
}

namespace {

// The save question comes before the chooser, so that patches the user
// wants kept are saved before the open drops them.
int openFileAt(AppState& state, UserInterface& ui, Address placement) {
    if (!settleUnsavedChanges(state, ui, *state.activePane)) {
        return 1;
    }
    // The chooser starts beside the file the pane shows, else in the
    // working folder (an empty path), with no name chosen yet.
    const BufferPane& pane = *state.activePane;
    const std::string ownName = pane.isFile() ? pane.displayName(true) : std::string();
    const std::size_t slash = ownName.rfind('/');
    state.lastFilePath = slash == std::string::npos ? std::string() : ownName.substr(0, slash + 1);
    while (true) {
        if (!ui.runFileChooser(state.lastFilePath, FileChooserPurpose::Open)) {
            return 1;
        }
        if (openFileInActivePane(state, ui, state.lastFilePath, placement)) {
            showLowerPaneBeside(state, ui, *state.activePane);
            return 1;
        }
        showError(ui, "Cannot open the file!", state.activePane->lastError());
    }
}

} // namespace

int openFileCommand(AppState& state, UserInterface& ui) {
    return openFileAt(state, ui, 0);
}

void openHandedOverFiles(AppState& state, UserInterface& ui, const std::vector<std::string>& files,
                         PaneSlot active) {
    if (files.empty()) {
        return;
    }
    BufferPane* const first = files.size() == 1 ? &state.pane(active) : &state.upperPane;
    for (std::size_t i = 0; i < files.size() && i < 2; ++i) {
        BufferPane& pane = i == 0 ? *first : state.lowerPane;
        state.activePane = &pane;
        if (!settleUnsavedChanges(state, ui, pane)) {
            break;
        }
        if (!openFileInActivePane(state, ui, files[i])) {
            showError(ui, "Cannot open the file!", files[i] + ": " + pane.lastError());
        }
    }
    state.activePane = first;
    ui.focusPane(state.slotOf(*first));
    refreshStatus(state, ui);
}

int openAtAddressCommand(AppState& state, UserInterface& ui) {
    const auto pattern = typedPattern(ui);
    if (!pattern) {
        ui.showMessage(
            {"Type the address into the input box first.", "", MessageButtons::Ok, MessageIcon::Information});
        return 1;
    }
    return openFileAt(state, ui, pattern->leadingValue(8));
}

int refreshCommand(AppState& state, UserInterface& ui) {
    refreshMappings(*state.activePane);
    return refreshStatus(state, ui);
}

int openProcessCommand(AppState& state, UserInterface& ui) {
    if (!settleUnsavedChanges(state, ui, *state.activePane)) {
        return 1;
    }
    state.processPick = {};
    while (true) {
        if (!ui.runProcessExplorer(state.processPick)) {
            return 1;
        }
        const ProcessPick& pick = state.processPick;
        if (openProcessInActivePane(state, ui, pick.processName, pick.processId, pick.memoryBase,
                                    pick.goToAddress)) {
            return 1;
        }
        showError(ui, "Cannot open the process!", state.activePane->lastError());
    }
}

int saveCommand(AppState& state, UserInterface& ui) {
    return saveActiveBuffer(state, ui) == SaveOutcome::Failed ? 0 : 1;
}

// A rotated display goes back to 0 degrees, an unrotated one to 270.
// rotateScreen holds what the last menu opening read from the display.
int rotateScreenCommand(AppState& state, UserInterface& ui) {
    if (ui.canRotateDisplay()) {
        ui.setDisplayOrientation(state.settings.rotateScreen != 0 ? 0 : 270);
    }
    return 1;
}

int showOffsetsCommand(AppState& state, UserInterface& ui) {
    state.settings.showOffset = toggled(state.settings.showOffset);
    return refreshStatus(state, ui);
}

int showBytesCommand(AppState& state, UserInterface& ui) {
    switchColumn(state.settings.showBytes, state.settings.showChars);
    return refreshStatus(state, ui);
}

int showCharactersCommand(AppState& state, UserInterface& ui) {
    switchColumn(state.settings.showChars, state.settings.showBytes);
    return refreshStatus(state, ui);
}

int showDifferencesCommand(AppState& state, UserInterface& ui) {
    state.settings.showDiffs = toggled(state.settings.showDiffs);
    return refreshStatus(state, ui);
}

int showInputCommand(AppState& state, UserInterface& ui) {
    state.settings.showInput = toggled(state.settings.showInput);
    ui.layoutMainWindow();
    return 0;
}

int zoomInCommand(AppState& state, UserInterface& ui) {
    state.settings.zoomIn = toggled(state.settings.zoomIn);
    return refreshStatus(state, ui);
}

namespace {

int setZoom(AppState& state, UserInterface& ui, std::int32_t zoomed) {
    if (state.settings.zoomIn == zoomed) {
        return 1;
    }
    state.settings.zoomIn = zoomed;
    return refreshStatus(state, ui);
}

} // namespace

int largerFontCommand(AppState& state, UserInterface& ui) {
    return setZoom(state, ui, 1);
}

int smallerFontCommand(AppState& state, UserInterface& ui) {
    return setZoom(state, ui, 0);
}

int normalFontCommand(AppState& state, UserInterface& ui) {
    return setZoom(state, ui, 0);
}

int showKeysCommand(AppState&, UserInterface& ui) {
    ui.showList({"Keys", "The keys of the window and what they do:", keyListRows(), {"Close"}});
    return 1;
}

int openMenuBarCommand(AppState&, UserInterface& ui) {
    ui.openMenuBar();
    return 1;
}

int nextAreaCommand(AppState&, UserInterface& ui) {
    ui.focusNextArea(true);
    return 1;
}

int previousAreaCommand(AppState&, UserInterface& ui) {
    ui.focusNextArea(false);
    return 1;
}

namespace {

int makePrimary(AppState& state, UserInterface& ui, PaneSlot slot) {
    state.primaryPane = slot;
    state.secondaryPane = slot == PaneSlot::Upper ? PaneSlot::Lower : PaneSlot::Upper;
    ui.layoutMainWindow();
    // The focus makes the pane active in the window; setting it here as
    // well keeps the active buffer right when the window is hidden and
    // no focus event arrives.
    state.activePane = &state.pane(state.primaryPane);
    ui.focusPane(state.primaryPane);
    return refreshStatus(state, ui);
}

} // namespace

int activateUpperPaneCommand(AppState& state, UserInterface& ui) {
    return makePrimary(state, ui, PaneSlot::Upper);
}

int activateLowerPaneCommand(AppState& state, UserInterface& ui) {
    return makePrimary(state, ui, PaneSlot::Lower);
}

int switchPaneLayoutCommand(AppState& state, UserInterface& ui) {
    state.settings.viewMode = state.settings.viewMode != 0 ? 0 : 1;
    ui.layoutMainWindow();
    return 0;
}

int cycleWordSizeCommand(AppState& state, UserInterface& ui) {
    Settings& settings = state.settings;
    settings.wordSize = static_cast<std::int32_t>(2U * static_cast<std::uint32_t>(settings.wordSize) % 7U);
    return refreshStatus(state, ui);
}

int cycleNumberBaseCommand(AppState& state, UserInterface& ui) {
    Settings& settings = state.settings;
    switch (settings.baseNumber) {
    case 16:
        settings.baseNumber = 10;
        break;
    case 10:
        settings.baseNumber = 8;
        break;
    case 8:
        settings.baseNumber = 2;
        break;
    default:
        settings.baseNumber = 16;
        break;
    }
    return refreshStatus(state, ui);
}

} // namespace tav
