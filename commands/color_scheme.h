#pragma once
// The colour scheme of the panes: the settings file's colours (light), a
// dark table, or whichever of the two fits the desktop's palette, the
// default. View > Colours from Desktop, Light Colours and Dark Colours pick
// it; the state file keeps the pick.

#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <string_view>

namespace tav {

// The state file's key: "desktop", "light" or "dark".
inline constexpr std::string_view COLOR_SCHEME_STATE_KEY = "ColorScheme";

// Whether the panes are drawn dark: a pick of Dark, or Desktop on a dark desktop.
[[nodiscard]] bool darkColorsShown(const AppState& state, const UserInterface& ui);

int colorsFromDesktopCommand(AppState& state, UserInterface& ui);
int lightColorsCommand(AppState& state, UserInterface& ui);
int darkColorsCommand(AppState& state, UserInterface& ui);

// Puts the scheme in effect anew: at a pick, and when the desktop's palette
// changes under a scheme that follows it.
void applyColorScheme(AppState& state, UserInterface& ui);

// At start-up: the state file's pick, Desktop for none or one not understood.
void restoreColorScheme(AppState& state, UserInterface& ui);

} // namespace tav
