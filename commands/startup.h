#pragma once
// What the main window does when it starts and when it ends, without the
// window: the Qt main window calls these around its event loop. The batch
// mode calls neither (it never reads or writes settings, never opens "noname").

#include "patches/journal_files.h"
#include "settings/settings.h"
#include "settings/state_file.h"
#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <optional>
#include <string>
#include <vector>

namespace tav {

struct StartupPlaces {
    SettingsPlaces settings = defaultSettingsPlaces();
    // The file opened into the lower pane when no second path is given.
    std::optional<std::string> noname = pathBesideProgram("noname");
    // The state file (which panels show); empty keeps nothing.
    std::string stateFile = defaultStateFilePath();
    // Where the panes' crash journals go; empty for none.
    std::string journalFolder = defaultJournalFolder();
};

struct OpenFailure {
    std::string path;
    std::string reason;
};

// Applies the settings defaults, fills the input box's items, loads the
// settings file (edit text, lastFilePath) and the state file (the
// inspector shows again when it showed at the last exit), opens "noname" (or files[1]) into
// the lower pane and files[0] into the upper one, shows the status legends
// and lays out the window; the upper pane is active afterwards. An open that
// fails leaves its pane empty and titled "noname"; the failures are returned
// so a caller may mention them, nothing is shown.
std::vector<OpenFailure> initialiseApp(AppState& state, UserInterface& ui,
                                       const std::vector<std::string>& files,
                                       const StartupPlaces& places = {});

// Saves the settings file with the input box's edit text and lastFilePath,
// then drops the clipboard. The panes close with the AppState.
void shutdownApp(AppState& state, UserInterface& ui, const SettingsPlaces& places = defaultSettingsPlaces());

} // namespace tav
