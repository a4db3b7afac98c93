#include "commands/row_width.h"

#include "settings/state_file.h"
#include "commands/status.h"

#include <array>
#include <string>

namespace tav {

namespace {

// The widths the menu offers; anything else in the state file fits the window.
constexpr std::array<Size, 3> CHOSEN_WIDTHS{8, 16, 32};

} // namespace

int chooseRowWidth(AppState& state, UserInterface& ui, Size bytesPerRow) {
    state.panes.chosenBytesPerRow = bytesPerRow;
    // A state file that cannot be written costs only the memory of it at
    // the next start.
    if (!state.stateFilePath.empty()) {
        static_cast<void>(
            storeStateValue(state.stateFilePath, ROW_WIDTH_STATE_KEY,
                            bytesPerRow == 0 ? std::string("fit") : std::to_string(bytesPerRow)));
    }
    return refreshStatus(state, ui);
}

void restoreRowWidth(AppState& state) {
    state.panes.chosenBytesPerRow = 0;
    const std::optional<std::string> kept = readStateFile(state.stateFilePath).value(ROW_WIDTH_STATE_KEY);
    for (const Size width : CHOSEN_WIDTHS) {
        if (kept == std::to_string(width)) {
            state.panes.chosenBytesPerRow = width;
        }
    }
}

} // namespace tav
