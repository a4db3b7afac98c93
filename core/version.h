#pragma once
// The program's name and version, as the command line, the About box and
// the settings file show them.

namespace tav {

inline constexpr const char* PROGRAM_NAME = "tav"; // the command
inline constexpr const char* PRODUCT_NAME = "Tav"; // the product, in the settings file
inline constexpr const char* PROGRAM_VERSION = "1.4";

} // namespace tav
