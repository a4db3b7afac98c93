/*
 * Finds the window's shared module on disk, loads it at run time and hands it the command line,
 * returning what its entry function returns. The candidate paths come from the program's own
 * location and are tried in order. A missing file is passed over silently, while one that fails to
 * load or lacks the entry function adds a reason. When no candidate runs, the reasons go to the
 * error stream.
 */
#include "commands/window_module.h"

#include "source/terminal_text.h"
#include "source/system_limits.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <iostream>

#ifndef WINDOW_MODULE_FROM_PROGRAM
#define WINDOW_MODULE_FROM_PROGRAM "../lib/tav/tav-window.so"
#endif

namespace tav {
namespace {

constexpr const char* MODULE_NAME = "tav-window.so";

// The program's own path, from the kernel: argv[0] may be a bare name found
// on PATH, or a symbolic link.
std::string programPath() {
    std::array<char, LONGEST_PATH + 1> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    // readlink adds no terminator, so the returned length bounds the string; a failure gives an
    // empty path.
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string();
}

} // namespace

std::vector<std::string> windowModuleCandidates(const std::string& program) {
    const std::size_t slash = program.rfind('/');
    // For /usr/bin/tav the folder is /usr/bin; a path without a slash, the empty one included,
    // falls back to the current directory.
    const std::string folder = slash == std::string::npos ? std::string(".") : program.substr(0, slash);
    return {folder + '/' + MODULE_NAME, folder + '/' + WINDOW_MODULE_FROM_PROGRAM};
}

int runWindowModule(int argc, char** argv, const std::vector<std::string>& files) {
    std::string reasons;
    for (const std::string& candidate : windowModuleCandidates(programPath())) {
        if (::access(candidate.c_str(), F_OK) != 0) {
            continue;
        }
        // Never closed: the window's code runs until the program ends.
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            reasons += "\n  ";
            reasons += escapedForTerminal(::dlerror());
            continue;
        }
        auto entry = reinterpret_cast<WindowModuleEntry>(::dlsym(module, WINDOW_MODULE_ENTRY));
        if (entry == nullptr) {
            reasons += "\n  " + escapedForTerminal(candidate) + ": no " + WINDOW_MODULE_ENTRY;
            continue;
        }
        return entry(argc, argv, &files);
    }
    std::cerr << "tav: cannot load the window's module " << MODULE_NAME
              << (reasons.empty() ? std::string(" (not installed beside the program)") : reasons)
              << "\nThe batch mode still works: tav --batch SCRIPT [FILE [FILE2]]\n";
    return 1;
}

} // namespace tav
