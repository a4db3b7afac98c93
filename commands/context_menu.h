#pragma once
// The pane's context menu as data, built anew each time it opens: the Qt
// side turns the entries into a popup and sends the chosen command through
// dispatchCommand.

#include "commands/app_state.h"
#include "commands/commands.h"
#include "source/types.h"

#include <string>
#include <utility>
#include <vector>

namespace tav {

struct MenuEntry {
    MenuEntry() = default;
    MenuEntry(Command item, std::string label) : command(item), text(std::move(label)) {}
    MenuEntry(std::string label, std::vector<MenuEntry> items)
        : text(std::move(label)), submenu(std::move(items)) {}

    Command command = Command::About; // only for an item
    std::string text;                 // empty for a separator
    std::vector<MenuEntry> submenu;

    [[nodiscard]] bool isSeparator() const { return text.empty() && submenu.empty(); }
    [[nodiscard]] bool isSubmenu() const { return !submenu.empty(); }
};

// "Undo", -, "Copy", "Paste", "Select All", -, "Bookmark " > (...), -,
// "Offsets", "Bytes", "Characters", each with "&" before its mnemonic
// letter. The bookmark submenu: "Insert", -, the eight bookmarks of the
// active buffer newest first, -, "Reset All".
[[nodiscard]] std::vector<MenuEntry> contextMenuEntries(const AppState& state);

// A bookmark's menu text: address >> 16 in at least four upper-case hex
// digits, ':', the low 16 bits in four, then " [length]" in decimal.
[[nodiscard]] std::string bookmarkMenuText(Address address, Size length);

} // namespace tav
