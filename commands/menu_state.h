#pragma once
// Which menu items are checked and which are greyed, computed afresh each
// time a menu opens (the File and Edit menus, the "Other" submenu and the
// context menu alike) from the rules of the command table.

#include "commands/app_state.h"
#include "commands/commands.h"
#include "commands/user_interface.h"

#include <array>

namespace tav {

class MenuState {
public:
    MenuState() = default;
    MenuState(const AppState& state, const UserInterface& ui);

    // Whether the command's item shows a check mark; false for unchecked kinds.
    [[nodiscard]] bool checked(Command command) const { return checked_[index(command)]; }
    // Whether its item can be chosen: its rule holds, and no work runs
    // unless it may run beside work.
    [[nodiscard]] bool enabled(Command command) const { return enabled_[index(command)]; }

private:
    [[nodiscard]] static std::size_t index(Command command) { return static_cast<std::size_t>(command); }

    std::array<bool, COMMAND_COUNT> checked_{};
    std::array<bool, COMMAND_COUNT> enabled_{};
};

// Reads the display orientation into settings.rotateScreen first (so the
// setting follows the real display), then reports the state of every item.
MenuState updateMenuState(AppState& state, const UserInterface& ui);

} // namespace tav
