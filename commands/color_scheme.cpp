/*
 * Picks the panes' colour scheme, remembers it and puts it on screen. The three menu commands go
 * through pick, which stores the choice as a word; restoreColorScheme turns that word back into a
 * scheme. Both end in applyColorScheme, which settles dark or light and updates the window.
 */
#include "commands/color_scheme.h"

#include "settings/dark_colors.h"
#include "settings/state_file.h"

namespace tav {

namespace {

// Writing and restoring both use these words, so changing one makes an already stored choice
// unreadable.
constexpr std::string_view schemeWord(ColorScheme scheme) {
    switch (scheme) {
    case ColorScheme::Light:
        return "light";
    case ColorScheme::Dark:
        return "dark";
    case ColorScheme::Desktop:
        break;
    }
    return "desktop";
}

int pick(AppState& state, UserInterface& ui, ColorScheme scheme) {
    state.colorScheme = scheme;
    if (!state.stateFilePath.empty()) {
        // The result is dropped on purpose: the scheme still applies for this run when it cannot
        // be stored.
        static_cast<void>(storeStateValue(state.stateFilePath, COLOR_SCHEME_STATE_KEY, schemeWord(scheme)));
    }
    applyColorScheme(state, ui);
    return 1;
}

} // namespace

bool darkColorsShown(const AppState& state, const UserInterface& ui) {
    return state.colorScheme == ColorScheme::Dark ||
           (state.colorScheme == ColorScheme::Desktop && ui.desktopIsDark());
}

int colorsFromDesktopCommand(AppState& state, UserInterface& ui) {
    return pick(state, ui, ColorScheme::Desktop);
}

int lightColorsCommand(AppState& state, UserInterface& ui) {
    return pick(state, ui, ColorScheme::Light);
}

int darkColorsCommand(AppState& state, UserInterface& ui) {
    return pick(state, ui, ColorScheme::Dark);
}

void applyColorScheme(AppState& state, UserInterface& ui) {
    const bool dark = darkColorsShown(state, ui);
    // Set before repaintPanes, so that the repaint finds the new table.
    state.panes.schemeColors = dark ? &darkColorTable() : nullptr;
    ui.showDarkColors(dark);
    ui.repaintPanes();
}

void restoreColorScheme(AppState& state, UserInterface& ui) {
    state.colorScheme = ColorScheme::Desktop;
    if (!state.stateFilePath.empty()) {
        const std::string word =
            readStateFile(state.stateFilePath).value(COLOR_SCHEME_STATE_KEY).value_or(std::string());
        // Desktop is not tried because it is already set: a missing or unknown word leaves it,
        // while "dark" gives Dark.
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            if (word == schemeWord(scheme)) {
                state.colorScheme = scheme;
            }
        }
    }
    applyColorScheme(state, ui);
}

} // namespace tav
