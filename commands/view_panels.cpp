/*
 * Keeps three records of each view in step: its flag in AppState, what the window shows, and its
 * value in the state file. One table ties a view to its flag and key, so showing, toggling and
 * restoring need no case per view. A toggle goes through setViewShown, which also writes the file;
 * restoreViews runs the other way, from the file to the flags and the window, and writes nothing
 * back.
 */
#include "commands/view_panels.h"

#include "settings/state_file.h"

namespace tav {

namespace {

struct ViewPlace {
    View view;
    bool AppState::*shown;
    std::string_view key;
};

// placeOf indexes this table by the enum's value, so each row must stand at its view's position; a
// row out of order fails the static_assert below.
constexpr ViewPlace VIEWS[] = {
    {View::Inspector, &AppState::inspectorShown, INSPECTOR_STATE_KEY},
    {View::Structure, &AppState::structureShown, STRUCTURE_STATE_KEY},
    {View::Map, &AppState::mapShown, MAP_STATE_KEY},
    {View::SelectionPanel, &AppState::selectionPanelShown, SELECTION_PANEL_STATE_KEY},
    {View::DisassemblyPanel, &AppState::disassemblyPanelShown, DISASSEMBLY_PANEL_STATE_KEY},
    {View::Results, &AppState::resultsShown, RESULTS_PANEL_STATE_KEY},
    {View::ScanPanel, &AppState::scanPanelShown, SCAN_PANEL_STATE_KEY},
    {View::DifferencesPanel, &AppState::differencesPanelShown, DIFFERENCES_PANEL_STATE_KEY},
};

constexpr bool viewsInOrder() {
    for (std::size_t i = 0; i < std::size(VIEWS); ++i) {
        if (static_cast<std::size_t>(VIEWS[i].view) != i) {
            return false;
        }
    }
    return true;
}

static_assert(viewsInOrder(), "one place per view, in the order of enum class View");

const ViewPlace& placeOf(View view) {
    return VIEWS[static_cast<std::size_t>(view)];
}

} // namespace

bool viewShown(const AppState& state, View view) {
    return state.*placeOf(view).shown;
}

void setViewShown(AppState& state, UserInterface& ui, View view, bool shown) {
    const ViewPlace& place = placeOf(view);
    state.*place.shown = shown;
    ui.showView(view, shown);
    // A state file that cannot be written costs only the memory of it at
    // the next start; the view shows or hides all the same.
    if (!state.stateFilePath.empty()) {
        static_cast<void>(storeStateValue(state.stateFilePath, place.key, shown ? "1" : "0"));
    }
}

int toggleViewCommand(AppState& state, UserInterface& ui, View view) {
    setViewShown(state, ui, view, !viewShown(state, view));
    return 1;
}

std::optional<std::uint32_t> colourOfText(std::string_view text) {
    // Exactly six digits follow the '#', so the result fills 24 bits and the shifts below cannot
    // overflow.
    if (text.size() != 7 || text[0] != '#') {
        return std::nullopt;
    }
    std::uint32_t colour = 0;
    for (const char digit : text.substr(1)) {
        int value = -1;
        if (digit >= '0' && digit <= '9') {
            value = digit - '0';
        } else if (digit >= 'a' && digit <= 'f') {
            value = digit - 'a' + 10;
        } else if (digit >= 'A' && digit <= 'F') {
            value = digit - 'A' + 10;
        } else {
            return std::nullopt;
        }
        // Each digit pushes the earlier ones up four bits: "#a8e6a0" gives 0xa, then 0xa8, and
        // ends as 0xa8e6a0.
        colour = colour << 4 | static_cast<std::uint32_t>(value);
    }
    return colour;
}

void restoreViews(AppState& state, UserInterface& ui) {
    const StateValues values = readStateFile(state.stateFilePath);
    // A junk colour keeps the default rather than marking in black.
    if (const auto colour = values.value(MATCH_COLOUR_STATE_KEY)) {
        state.matchColour = colourOfText(*colour).value_or(state.matchColour);
    }
    for (const ViewPlace& place : VIEWS) {
        // A key the file lacks compares unequal to "1", so that view's flag becomes false whatever
        // it held before.
        state.*place.shown = values.value(place.key) == "1";
        if (state.*place.shown) {
            ui.showView(place.view, true);
        }
    }
}

} // namespace tav
