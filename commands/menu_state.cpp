/*
 * Fills one checked and one enabled flag per command row: without a checked rule a row is
 * unchecked, without an enabled rule only running work can grey it.
 */
#include "commands/menu_state.h"

namespace tav {

MenuState::MenuState(const AppState& state, const UserInterface& ui) {
    for (const CommandRow& row : commandRows()) {
        const std::size_t at = index(row.command);
        checked_[at] = row.checked != nullptr && row.checked(state);
        enabled_[at] =
            (!state.workRunning || row.besideWork) && (row.enabled == nullptr || row.enabled(state, ui));
    }
}

MenuState updateMenuState(AppState& state, const UserInterface& ui) {
    state.settings.rotateScreen = ui.displayOrientation() != 0 ? 1 : 0;
    return MenuState(state, ui);
}

} // namespace tav
