/*
 * Turns the command table into menus and window shortcuts, and context menu entries into popups.
 * Each command item stores its command as a number in the action's data, which commandOf reads
 * back when a menu opens and applyMenuState sets its checks and greying. Choosing an item or
 * pressing its key calls the sink with that command. The sink and the state source are copied into
 * the connections, so the caller's objects need not outlive the build call.
 */
#include "window/qt/main_menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <array>

namespace tav {

namespace {

// The length is passed along because a string_view need not end in a null character.
[[nodiscard]] QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// "Ctrl+Shift+Z; Ctrl+Y": the first is the one the menu shows.
[[nodiscard]] QList<QKeySequence> keysOf(const CommandRow& row) {
    return QKeySequence::listFromString(qtText(row.shortcuts), QKeySequence::PortableText);
}

// Shared by the bar and the popups. It sets no shortcut; addRow does that for the bar's items
// alone.
QAction* addCommand(QMenu& menu, Command command, const QString& text, const CommandSink& sink) {
    const CommandRow& row = commandRow(command);
    QAction* action = menu.addAction(text);
    action->setData(static_cast<int>(command));
    // A row without a checked entry gives a plain item, which applyMenuState then leaves
    // unchecked.
    action->setCheckable(row.checked != nullptr);
    QObject::connect(action, &QAction::triggered, &menu, [sink, command] { sink(command); });
    return action;
}

// Greying only shows while a menu is open: once it closes every item is
// enabled again, so a shortcut never stays dead from a state that has
// changed since (the command itself copes with an empty selection or clipboard).
void watchMenu(QMenu& menu, const MenuStateSource& states) {
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, states] { applyMenuState(menu, states()); });
    QObject::connect(&menu, &QMenu::aboutToHide, &menu, [&menu] {
        for (QAction* action : menu.actions()) {
            // Separators and submenu items carry no command and are passed over.
            if (commandOf(*action)) {
                action->setEnabled(true);
            }
        }
    });
}

// The item of a table row, its separator before it unless it comes first.
void addRow(QMenu& menu, const CommandRow& row, const CommandSink& sink) {
    if (row.separatorBefore && !menu.isEmpty()) {
        menu.addSeparator();
    }
    QAction* action = addCommand(menu, row.command, qtText(row.label), sink);
    const QList<QKeySequence> keys = keysOf(row);
    if (!keys.isEmpty()) {
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

struct MenuName {
    Menu menu;
    const char* title;
};

// The menus' titles, "&" before their mnemonic letter (Alt+E opens Edit).
constexpr std::array<MenuName, 5> BAR_MENUS{{{Menu::File, "&File"},
                                             {Menu::Edit, "&Edit"},
                                             {Menu::View, "&View"},
                                             {Menu::Tools, "&Tools"},
                                             {Menu::Help, "&Help"}}};

// A submenu stands in its menu where its first row comes.
struct Submenu {
    Menu menu;
    Menu parent;
    const char* title;
};

constexpr std::array<Submenu, 3> SUBMENUS{{{Menu::Other, Menu::File, "O&ther"},
                                           {Menu::CopyAs, Menu::Edit, "Cop&y As"},
                                           {Menu::BytesPerRow, Menu::View, "&Bytes per Row"}}};

} // namespace

// The flag tells an action without data from one whose command has the value 0, since toInt gives
// 0 for both. A number outside the known commands also yields none.
std::optional<Command> commandOf(const QAction& action) {
    bool isNumber = false;
    const int value = action.data().toInt(&isNumber);
    if (!isNumber || !isCommand(static_cast<Command>(value))) {
        return std::nullopt;
    }
    return static_cast<Command>(value);
}

void applyMenuState(QMenu& menu, const MenuState& state) {
    for (QAction* action : menu.actions()) {
        const std::optional<Command> command = commandOf(*action);
        if (!command) {
            continue;
        }
        if (action->isCheckable()) {
            // setChecked does not emit triggered, so refreshing the check never runs the command.
            action->setChecked(state.checked(*command));
        }
        action->setEnabled(state.enabled(*command));
    }
}

void buildMenuBar(QMenuBar& bar, const CommandSink& sink, const MenuStateSource& states) {
    for (const MenuName& name : BAR_MENUS) {
        QMenu& menu = *bar.addMenu(QString::fromUtf8(name.title));
        // One slot for each SUBMENUS entry, null until a row of that submenu turns up during this
        // bar menu's pass.
        std::array<QMenu*, SUBMENUS.size()> submenus{};
        for (const CommandRow& row : commandRows()) {
            if (row.menu == name.menu) {
                addRow(menu, row, sink);
                continue;
            }
            for (std::size_t i = 0; i < SUBMENUS.size(); ++i) {
                // A submenu's row is taken only in its parent's pass: a CopyAs row matches entry 1
                // while Edit is built and is skipped for the other four menus.
                if (row.menu != SUBMENUS[i].menu || name.menu != SUBMENUS[i].parent) {
                    continue;
                }
                if (submenus[i] == nullptr) {
                    // The first row's separator goes before the submenu in the parent. addRow does
                    // not repeat it inside, because the submenu is still empty then.
                    if (row.separatorBefore && !menu.isEmpty()) {
                        menu.addSeparator();
                    }
                    submenus[i] = menu.addMenu(QString::fromUtf8(SUBMENUS[i].title));
                }
                addRow(*submenus[i], row, sink);
            }
        }
        // Submenus are watched separately because applyMenuState handles just the direct items of
        // the menu it is given.
        for (QMenu* submenu : submenus) {
            if (submenu != nullptr) {
                watchMenu(*submenu, states);
            }
        }
        watchMenu(menu, states);
    }
}

void addWindowKeys(QWidget& window, const CommandSink& sink) {
    for (const CommandRow& row : commandRows()) {
        const QList<QKeySequence> keys = keysOf(row);
        // Rows with a menu already have their keys on the menu item; a second action with the same
        // key in this window would make the shortcut ambiguous, and neither would fire.
        if (row.menu != Menu::None || keys.isEmpty()) {
            continue;
        }
        auto* action = new QAction(qtText(row.label), &window);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, &window,
                         [sink, command = row.command] { sink(command); });
        // Being a child of the window only settles ownership; the keys work once the action is
        // added to the widget.
        window.addAction(action);
    }
}

// Calls itself for nested entries, making each submenu a child of its menu, so deleting the
// outermost popup frees them all.
QMenu* buildPopupMenu(const std::vector<MenuEntry>& entries, QWidget* parent, const CommandSink& sink,
                      const MenuStateSource& states) {
    auto* menu = new QMenu(parent);
    for (const MenuEntry& entry : entries) {
        if (entry.isSubmenu()) {
            QMenu* submenu = buildPopupMenu(entry.submenu, menu, sink, states);
            submenu->setTitle(QString::fromStdString(entry.text));
            menu->addMenu(submenu);
        } else if (entry.isSeparator()) {
            menu->addSeparator();
        } else {
            addCommand(*menu, entry.command, QString::fromStdString(entry.text), sink);
        }
    }
    // Nothing is enabled again on closing, unlike in watchMenu: these items have no shortcuts that
    // greying could block.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, states] { applyMenuState(*menu, states()); });
    return menu;
}

} // namespace tav
