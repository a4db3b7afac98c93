#pragma once
// The program's name and version as the command line and the About box show them.

namespace tav {

inline constexpr const char* PROGRAM_NAME = "tav";
inline constexpr const char* PROGRAM_VERSION = "1.4";

} // namespace tav
