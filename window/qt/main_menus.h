#pragma once
// The menu bar's File, Edit and View menus, the window's keys and the pane's
// context menu, all made from the command table. Every item carries its
// command; choosing one sends it to the dispatch, and the check and grey
// states are computed afresh each time a menu opens.

#include "commands/commands.h"
#include "commands/context_menu.h"
#include "commands/menu_state.h"

#include <functional>
#include <optional>
#include <vector>

class QMenu;
class QMenuBar;
class QAction;
class QWidget;

namespace tav {

// Receives the chosen command.
using CommandSink = std::function<void(Command command)>;
// Computes the item states for a menu about to open.
using MenuStateSource = std::function<MenuState()>;

// Fills bar with "File", "Edit", "View" and "Help" from the table's rows
// that name a menu. Menus and items have mnemonics and show their keys.
void buildMenuBar(QMenuBar& bar, const CommandSink& sink, const MenuStateSource& states);

// The keys of the commands without a menu item (Find next's F3), as actions
// of window; the menu items' keys are theirs. Every key works in the whole
// window, menus open or not.
void addWindowKeys(QWidget& window, const CommandSink& sink);

// A popup built from entries (the caller owns it); it is refreshed from
// states when it (or its submenu) opens.
[[nodiscard]] QMenu* buildPopupMenu(const std::vector<MenuEntry>& entries, QWidget* parent,
                                    const CommandSink& sink, const MenuStateSource& states);

// The command an action carries; none for a separator or a submenu.
[[nodiscard]] std::optional<Command> commandOf(const QAction& action);

// Applies a state to every item of menu with a command (submenus have their own pass).
void applyMenuState(QMenu& menu, const MenuState& state);

} // namespace tav
