#pragma once
// The program's name and version, as the command line, the About box and
// the settings file show them, and its id on the desktop. CMake reads the
// version and the id from here for the package and the installed files.

namespace tav {

inline constexpr const char* PROGRAM_NAME = "tav"; // the command
inline constexpr const char* PRODUCT_NAME = "Tav"; // the product, in the settings file
inline constexpr const char* PROGRAM_VERSION = "1.4";
// The desktop entry's and the AppStream file's name (resources/DESKTOP_ID.desktop),
// which the window system matches the running editor's windows to.
inline constexpr const char* DESKTOP_ID = "io.github.tav_hex.Tav";

} // namespace tav
