/*
 * Switches the side views on and off and remembers each choice in the state file. The table VIEWS
 * ties a view to its flag in AppState and its key in the file, so that toggling, querying and
 * restoring share one path for all views.
 */
#include "shell/view_panels.h"

#include "settings/state_file.h"

namespace tav {

namespace {

struct ViewPlace {
    View view;
    bool AppState::*shown;
    std::string_view key;
};

constexpr ViewPlace VIEWS[] = {
    {View::Map, &AppState::mapShown, MAP_STATE_KEY},
    {View::SelectionPanel, &AppState::selectionPanelShown, SELECTION_PANEL_STATE_KEY},
    {View::DisassemblyPanel, &AppState::disassemblyPanelShown, DISASSEMBLY_PANEL_STATE_KEY},
};

const ViewPlace& placeOf(View view) {
    // The enum value is the index, so the rows of VIEWS must stand in the order of View; a new
    // view needs its row at the matching place.
    return VIEWS[static_cast<std::size_t>(view)];
}

int toggleView(AppState& state, UserInterface& ui, View view) {
    const ViewPlace& place = placeOf(view);
    state.*place.shown = !(state.*place.shown);
    ui.showView(view, state.*place.shown);
    // A state file that cannot be written costs only the memory of it at
    // the next start; the view shows or hides all the same.
    if (!state.stateFilePath.empty()) {
        static_cast<void>(storeStateValue(state.stateFilePath, place.key, state.*place.shown ? "1" : "0"));
    }
    return 1;
}

} // namespace

bool viewShown(const AppState& state, View view) {
    return state.*placeOf(view).shown;
}

int toggleMapCommand(AppState& state, UserInterface& ui) {
    return toggleView(state, ui, View::Map);
}

int toggleSelectionPanelCommand(AppState& state, UserInterface& ui) {
    return toggleView(state, ui, View::SelectionPanel);
}

int toggleDisassemblyPanelCommand(AppState& state, UserInterface& ui) {
    return toggleView(state, ui, View::DisassemblyPanel);
}

void restoreViews(AppState& state, UserInterface& ui) {
    const StateValues values = readStateFile(state.stateFilePath);
    for (const ViewPlace& place : VIEWS) {
        // A missing key or any value but "1" leaves the view hidden. showView is called just for
        // shown views, which relies on them starting out hidden.
        state.*place.shown = values.value(place.key) == "1";
        if (state.*place.shown) {
            ui.showView(place.view, true);
        }
    }
}

} // namespace tav
