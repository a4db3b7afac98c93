#include "commands/startup.h"

#include "commands/color_scheme.h"
#include "commands/command_box.h"
#include "commands/pane_link.h"
#include "commands/pane_operations.h"
#include "commands/recovery.h"
#include "commands/row_width.h"
#include "commands/view_panels.h"
#include "commands/status.h"
#include "source/terminal_text.h"

#include <iostream>

namespace tav {

namespace {

void openAtStart(AppState& state, UserInterface& ui, BufferPane& pane, const std::string& path,
                 std::vector<OpenFailure>* failures) {
    state.activePane = &pane;
    if (!openFileInActivePane(state, ui, path) && failures != nullptr) {
        failures->push_back({path, pane.lastError()});
    }
}

} // namespace

std::vector<OpenFailure> initialiseApp(AppState& state, UserInterface& ui,
                                       const std::vector<std::string>& files, const StartupPlaces& places) {
    applySettingsDefaults(state.settings, osMajorVersion());
    state.primaryPane = PaneSlot::Upper;
    state.secondaryPane = PaneSlot::Lower;
    state.activePane = &state.upperPane;
    ui.setPaneTitle(PaneSlot::Upper, "noname");
    ui.setPaneTitle(PaneSlot::Lower, "noname");

    fillInputBox(ui);
    // The stored input and path replace the current ones only where the
    // file has their lines.
    SettingsTexts texts{ui.inputEditText(), state.lastFilePath};
    state.settingsFromConfigFolder = loadSettings(state.settings, texts, places.settings);
    ui.setInputEditText(texts.lastInput);
    state.lastFilePath = texts.lastFilePath;
    state.stateFilePath = places.stateFile;
    // The named bookmarks live beside the state file.
    if (const auto slash = places.stateFile.rfind('/'); slash != std::string::npos) {
        state.bookmarkFolder = places.stateFile.substr(0, slash) + "/bookmarks";
    }

    startJournals(state, places.journalFolder);
    state.offerRecovery = true;
    std::vector<OpenFailure> failures;
    if (files.size() >= 2) {
        openAtStart(state, ui, state.lowerPane, files[1], &failures);
        if (state.lowerPane.isFile()) {
            showLowerPaneBeside(state, ui, state.lowerPane);
        }
    } else if (places.noname) {
        openAtStart(state, ui, state.lowerPane, *places.noname, nullptr);
    }
    state.activePane = &state.upperPane;
    if (!files.empty()) {
        openAtStart(state, ui, state.upperPane, files[0], &failures);
    }
    state.activePane = &state.upperPane;

    showStatusLegends(ui);
    restoreViews(state, ui);
    restoreLinkPanes(state);
    restoreColorScheme(state, ui);
    restoreRowWidth(state);
    ui.layoutMainWindow();
    return failures;
}

void shutdownApp(AppState& state, UserInterface& ui, const SettingsPlaces& places) {
    std::string error;
    if (!saveSettings(state.settings, {clippedInputText(ui.inputEditText()), state.lastFilePath},
                      state.settingsFromConfigFolder, places, &error)) {
        // The user hears of it where they can answer: after Exit, a message;
        // at an end they did not ask for (a signal, the session ending),
        // which a message box would hold up, the error stream.
        if (state.exitRequested) {
            ui.showMessage({"Cannot save the settings!", error, MessageButtons::Ok, MessageIcon::Error});
        } else {
            std::cerr << "tav: Cannot save the settings! (" << escapedForTerminal(error) << ")\n";
        }
    }
    state.clipboardBytes.reset();
    // An end the user did not ask for (a signal, the session ending) keeps
    // the journals of unsaved edits.
    state.journals.reset();
}

} // namespace tav
