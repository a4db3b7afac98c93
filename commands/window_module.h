#pragma once
// The editor's window lives in a module of its own (tav-window.so), loaded
// only when the window is wanted: the options and the batch mode start
// without loading the Qt libraries, which take most of a start's time and
// memory. In the build tree the module lies beside the program; installed,
// in the program's library folder (WINDOW_MODULE_FROM_PROGRAM, relative to
// the program's own folder).

#include <string>
#include <vector>

namespace tav {

// The name of the function the module exports, and its type: the window's
// main, given the command line and the files to open.
inline constexpr const char* WINDOW_MODULE_ENTRY = "tav_window_main";
using WindowModuleEntry = int (*)(int argc, char** argv, const std::vector<std::string>* files);

// Loads the module and runs the window; when the module cannot be found or
// loaded, says so on the error stream and returns 1.
int runWindowModule(int argc, char** argv, const std::vector<std::string>& files);

// Where the module is looked for, first to last, for a program at programPath.
[[nodiscard]] std::vector<std::string> windowModuleCandidates(const std::string& programPath);

} // namespace tav
