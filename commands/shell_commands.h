#pragma once
// The shell's own commands: closing and exiting, New, Open File, Open
// Process, Save, About, the screen rotation and the view switches. They
// reach the user only through the UserInterface.

#include "commands/app_state.h"
#include "commands/pane_operations.h"
#include "commands/user_interface.h"

namespace tav {

// Save: a process buffer commits its patches into the process; any other
// buffer runs the file chooser on its own name until a save succeeds or the
// chooser is cancelled.
SaveOutcome saveActiveBuffer(AppState& state, UserInterface& ui);

// Asks "Do you want to save changes?" about pane when it has patches and
// saves it on Yes. True when the caller may go on and drop the patches:
// no patches, No, or Yes with a successful save. Cancel and a save that did
// not happen (chooser cancelled, failed commit) give false.
bool settleUnsavedChanges(AppState& state, UserInterface& ui, BufferPane& pane);

int closeCommand(AppState& state, UserInterface& ui);
int exitCommand(AppState& state, UserInterface& ui);
int newCommand(AppState& state, UserInterface& ui);
int openFileCommand(AppState& state, UserInterface& ui);
// The files a second start handed over: one opens in active (the pane that
// was active when they came), two in the upper and the lower pane as at a
// start, each after the question about its pane's unsaved patches (a Cancel
// there opens nothing more). A file that cannot be opened gets a message.
// The first file's pane ends active.
void openHandedOverFiles(AppState& state, UserInterface& ui, const std::vector<std::string>& files,
                         PaneSlot active);
// Open at Address: the address typed into the input box (read as Go to reads
// it), then the file chooser; the file opens placed at that address.
int openAtAddressCommand(AppState& state, UserInterface& ui);
int openProcessCommand(AppState& state, UserInterface& ui);
// F5: the active buffer's mappings read afresh.
int refreshCommand(AppState& state, UserInterface& ui);
int saveCommand(AppState& state, UserInterface& ui);
int rotateScreenCommand(AppState& state, UserInterface& ui);
// The view switches: the offsets, bytes and characters columns, the
// difference marks, the input box and the zoomed font.
int showOffsetsCommand(AppState& state, UserInterface& ui);
int showBytesCommand(AppState& state, UserInterface& ui);
int showCharactersCommand(AppState& state, UserInterface& ui);
int showDifferencesCommand(AppState& state, UserInterface& ui);
int showInputCommand(AppState& state, UserInterface& ui);
int zoomInCommand(AppState& state, UserInterface& ui);
// The font steps (Ctrl+plus, Ctrl+minus, Ctrl+0, Ctrl+wheel): the zoomed
// font and the normal one.
int largerFontCommand(AppState& state, UserInterface& ui);
int smallerFontCommand(AppState& state, UserInterface& ui);
int normalFontCommand(AppState& state, UserInterface& ui);
// Help > Keys (F1): every key of the window and what it does.
int showKeysCommand(AppState& state, UserInterface& ui);
// F10 gives the keys to the menu bar.
int openMenuBarCommand(AppState& state, UserInterface& ui);
// Ctrl+Tab and Ctrl+Shift+Tab: the keys to the next, previous pane or panel.
int nextAreaCommand(AppState& state, UserInterface& ui);
int previousAreaCommand(AppState& state, UserInterface& ui);
// Clicks on the titles make that pane the primary and active one.
int activateUpperPaneCommand(AppState& state, UserInterface& ui);
int activateLowerPaneCommand(AppState& state, UserInterface& ui);
// Clicks on the status fields: the position field shows one pane or both,
// the size field steps the word size (1, 2, 4), the value field the number
// base (16, 10, 8, 2).
int switchPaneLayoutCommand(AppState& state, UserInterface& ui);
int cycleWordSizeCommand(AppState& state, UserInterface& ui);
int cycleNumberBaseCommand(AppState& state, UserInterface& ui);

} // namespace tav
