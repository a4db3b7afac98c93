#pragma once
// The pane's context menu as data, built anew each time it opens: the Qt
// side turns the entries into a popup and sends the chosen id through
// dispatchCommand.

#include "shell/app_state.h"
#include "source/types.h"

#include <string>
#include <vector>

namespace tav {

struct MenuEntry {
    int id = 0;       // 0 for a separator or a submenu
    std::string text; // empty for a separator
    std::vector<MenuEntry> submenu;

    [[nodiscard]] bool isSeparator() const { return text.empty() && submenu.empty(); }
    [[nodiscard]] bool isSubmenu() const { return !submenu.empty(); }
};

// "Undo", -, "Copy", "Paste", "Select All", -, "Bookmark " > (...), -,
// "Offsets", "Bytes", "Characters". The bookmark submenu: "Insert", -, the
// eight bookmarks of the active buffer newest first, -, "Reset All".
[[nodiscard]] std::vector<MenuEntry> contextMenuEntries(const AppState& state);

// A bookmark's menu text: address >> 16 in at least four upper-case hex
// digits, ':', the low 16 bits in four, then " [length]" in decimal.
[[nodiscard]] std::string bookmarkMenuText(Address address, Size length);

} // namespace tav
