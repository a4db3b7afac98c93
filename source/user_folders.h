#pragma once
// The user's folders as the base-directory rules name them, and the one way
// the program creates a folder of its own in them: private to the owner.

#include <string>
#include <string_view>

namespace tav {

// $HOME, else the home folder of the user's account; empty when neither is known.
[[nodiscard]] std::string homeFolder();

// The folder the environment variable names when it is an absolute path
// (a relative one is ignored, as the rules ask), else the home folder
// followed by belowHome ("/.config"); empty without a home folder.
[[nodiscard]] std::string baseFolder(const char* variable, std::string_view belowHome);

// The program's own state folder: $XDG_STATE_HOME/tav, else
// ~/.local/state/tav. Empty when there is no place for it. Nothing is created.
[[nodiscard]] std::string stateFolder();

// Creates folder and every missing folder on the way to it, each new one
// with mode 0700; folders that exist keep their mode. True when folder is a
// folder afterwards.
bool createPrivateFolder(const std::string& folder);

} // namespace tav
