#pragma once
// Which menu items are checked and which are greyed, computed afresh each
// time a menu opens (the File and Edit menus, the "Other" submenu and the
// context menu alike). The Qt menus apply it by command id; an id a menu
// does not hold is simply not asked about.

#include "shell/app_state.h"
#include "shell/user_interface.h"

#include <array>

namespace tav {

struct MenuState {
    bool rotateScreen = false;
    bool exitOnClose = false;
    // IDM_SHOW_OFFSET .. IDM_ZOOM_IN, in that order.
    std::array<bool, 6> viewFlags{};
    bool inspector = false;     // View > Inspector: the panel shows
    bool rotateEnabled = false; // greyed where the display cannot be rotated
    bool undoEnabled = false;   // IDM_UNDO and IDM_UNDO_ALL: the active buffer has patches
    bool redoEnabled = false;   // IDM_REDO: the active buffer has an undo step to put back
    bool copyEnabled = false;   // the selection holds at least one byte
    bool pasteEnabled = false;  // a Copy has succeeded
    // Work runs: every item that would change a buffer or start work is
    // greyed (all but those runsBesideWork names).
    bool workRunning = false;

    // Whether the item with this id shows a check mark; false for unchecked kinds.
    [[nodiscard]] bool checked(int id) const;
    // Whether the item with this id can be chosen; true for ids never greyed.
    [[nodiscard]] bool enabled(int id) const;
};

// Reads the display orientation into settings.rotateScreen first (so the
// setting follows the real display), then reports the state of every item.
MenuState updateMenuState(AppState& state, const UserInterface& ui);

} // namespace tav
