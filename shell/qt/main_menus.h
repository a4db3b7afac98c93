#pragma once
// The menu bar's File and Edit menus and the pane's context menu. Every item
// carries its command id; choosing one sends that id to the dispatch, and
// the check and grey states are computed afresh each time a menu opens.

#include "shell/context_menu.h"
#include "shell/menu_state.h"

#include <functional>
#include <vector>

class QMenu;
class QMenuBar;
class QAction;
class QWidget;

namespace tav {

// Receives the chosen command id.
using CommandSink = std::function<void(int id)>;
// Computes the item states for a menu about to open.
using MenuStateSource = std::function<MenuState()>;

// Fills bar with "File", "Edit" and "View". Items show their keyboard shortcuts; the
// shortcuts stay usable while the menus are closed.
void buildMenuBar(QMenuBar& bar, const CommandSink& sink, const MenuStateSource& states);

// A popup built from entries (the caller owns it); it is refreshed from
// states when it (or its submenu) opens.
[[nodiscard]] QMenu* buildPopupMenu(const std::vector<MenuEntry>& entries, QWidget* parent,
                                    const CommandSink& sink, const MenuStateSource& states);

// The command id an action carries, 0 for a separator or a submenu.
[[nodiscard]] int commandIdOf(const QAction& action);

// Applies a state to every item of menu with a command id (submenus have their own pass).
void applyMenuState(QMenu& menu, const MenuState& state);

} // namespace tav
