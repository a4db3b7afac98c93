/*
 * Builds the menu bar and the popup menus and keeps them in step with the program's state. Actions
 * carry their command id as data: choosing one passes the id to the sink, and an opening menu asks
 * the state source and sets marks and greying by that id. Separators and submenus carry no id and
 * are passed over. The bar comes from static tables, the popup from entries given by the caller.
 */
#include "shell/qt/main_menus.h"

#include "shell/command_ids.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace tav {

namespace {

// The items that show a check mark.
[[nodiscard]] bool isCheckable(int id) {
    return id == IDM_ROTATE_SCREEN || id == IDM_EXIT_ON_CLOSE || id == IDM_INSPECTOR ||
           (id >= IDM_SHOW_OFFSET && id <= IDM_ZOOM_IN);
}

struct MenuItem {
    int id;           // 0: separator, or a submenu when submenu is set
    const char* text; // null for a separator
    QKeySequence shortcut = {};
    // Borrowed; the list pointed to has to exist while fillMenu walks it.
    const std::vector<MenuItem>* submenu = nullptr;
};

QAction* addCommand(QMenu& menu, int id, const QString& text, const QKeySequence& shortcut,
                    const CommandSink& sink) {
    QAction* action = menu.addAction(text);
    action->setData(id);
    action->setCheckable(isCheckable(id));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The keys work while the window that holds the menu is active, whichever of its widgets
        // has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // Qt flips a checkable action's mark itself when it is chosen; applyMenuState sets the true
    // one at the next opening.
    QObject::connect(action, &QAction::triggered, &menu, [sink, id] { sink(id); });
    return action;
}

// Greying only shows while a menu is open: once it closes every item is
// enabled again, so a shortcut never stays dead from a state that has
// changed since (the command itself copes with an empty selection or clipboard).
void watchMenu(QMenu& menu, const MenuStateSource& states) {
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, states] { applyMenuState(menu, states()); });
    QObject::connect(&menu, &QMenu::aboutToHide, &menu, [&menu] {
        // Reaches this menu's own items only; a submenu has been given its own watch by fillMenu.
        for (QAction* action : menu.actions()) {
            if (commandIdOf(*action) != 0) {
                action->setEnabled(true);
            }
        }
    });
}

void fillMenu(QMenu& menu, const std::vector<MenuItem>& items, const CommandSink& sink,
              const MenuStateSource& states) {
    for (const MenuItem& item : items) {
        // Submenu and separator both have id 0, so the pointer and the null text tell them apart.
        if (item.submenu != nullptr) {
            QMenu* submenu = menu.addMenu(QString::fromUtf8(item.text));
            fillMenu(*submenu, *item.submenu, sink, states);
        } else if (item.text == nullptr) {
            menu.addSeparator();
        } else {
            addCommand(menu, item.id, QString::fromUtf8(item.text), item.shortcut, sink);
        }
    }
    watchMenu(menu, states);
}

} // namespace

int commandIdOf(const QAction& action) {
    bool isNumber = false;
    // An action without data holds an invalid QVariant, whose conversion fails, so separators and
    // submenus give 0.
    const int id = action.data().toInt(&isNumber);
    return isNumber ? id : 0;
}

void applyMenuState(QMenu& menu, const MenuState& state) {
    for (QAction* action : menu.actions()) {
        const int id = commandIdOf(*action);
        if (id == 0) {
            continue;
        }
        if (action->isCheckable()) {
            // setChecked does not emit triggered, so setting the mark never sends the command.
            action->setChecked(state.checked(id));
        }
        action->setEnabled(state.enabled(id));
    }
}

void buildMenuBar(QMenuBar& bar, const CommandSink& sink, const MenuStateSource& states) {
    // Stands before file, whose Other entry holds its address.
    static const std::vector<MenuItem> other{
        {IDM_ROTATE_SCREEN, "Rotate Screen"},
        {IDM_EXIT_ON_CLOSE, "Exit on Close"},
        {0, nullptr},
        {IDM_RECOVER_EDITS, "Recover Edits..."},
    };
    static const std::vector<MenuItem> file{
        {IDM_ABOUT, "About"},
        {0, nullptr},
        {0, "Other", {}, &other},
        {0, nullptr},
        {IDM_NEW, "New"},
        {IDM_OPEN_FILE, "Open File", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {IDM_OPEN_AT_ADDRESS, "Open at Address"},
        {IDM_OPEN_PROCESS, "Open Process"},
        {IDM_REFRESH, "Refresh", QKeySequence(Qt::Key_F5)},
        {IDM_SAVE, "Save...", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {0, nullptr},
        {IDM_EXPORT_PATCHES, "Export Patches..."},
        {IDM_IMPORT_PATCHES, "Import Patches..."},
        {0, nullptr},
        {IDM_EXIT, "Exit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    static const std::vector<MenuItem> edit{
        {IDM_UNDO, "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {IDM_REDO, "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {IDM_UNDO_ALL, "Undo All"},
        {0, nullptr},
        {IDM_COPY, "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {IDM_PASTE, "Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
        {IDM_PASTE_SPECIAL, "Paste Special", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
        {0, nullptr},
        {IDM_FIND, "Find...", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {IDM_FIND_PREVIOUS, "Find Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
        {IDM_BACK_TO_START, "Back to Start"},
        {0, nullptr},
        {IDM_SHOW_INPUT, "Input"},
        {IDM_ZOOM_IN, "Zoom In"},
        {IDM_SHOW_DIFFS, "Differences"},
    };
    static const std::vector<MenuItem> view{
        {IDM_INSPECTOR, "Inspector", QKeySequence(Qt::Key_F9)},
    };
    fillMenu(*bar.addMenu(QStringLiteral("File")), file, sink, states);
    fillMenu(*bar.addMenu(QStringLiteral("Edit")), edit, sink, states);
    fillMenu(*bar.addMenu(QStringLiteral("View")), view, sink, states);
}

QMenu* buildPopupMenu(const std::vector<MenuEntry>& entries, QWidget* parent, const CommandSink& sink,
                      const MenuStateSource& states) {
    // The parent owns the menu, so with a null parent the caller has to delete it.
    auto* menu = new QMenu(parent);
    for (const MenuEntry& entry : entries) {
        if (entry.isSubmenu()) {
            // Created with this menu as parent, because addMenu does not take ownership of a menu
            // passed to it.
            QMenu* submenu = buildPopupMenu(entry.submenu, menu, sink, states);
            submenu->setTitle(QString::fromStdString(entry.text));
            menu->addMenu(submenu);
        } else if (entry.isSeparator()) {
            menu->addSeparator();
        } else {
            // No shortcut here: the menu bar already holds them, and the same keys on two actions
            // of one window are ambiguous to Qt.
            addCommand(*menu, entry.id, QString::fromStdString(entry.text), {}, sink);
        }
    }
    // Items are not enabled again on hiding as in watchMenu: without shortcuts they are chosen
    // from the open menu, which has just been given its state.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, states] { applyMenuState(*menu, states()); });
    return menu;
}

} // namespace tav
