// The window's module: what the program loads when it opens the editor (see
// commands/window_module.h). Only its entry is exported; the libraries linked
// into it keep their symbols to themselves.
#include "window/qt/gui_main.h"
#include "commands/window_module.h"

extern "C" __attribute__((visibility("default"))) int tav_window_main(int argc, char** argv,
                                                                      const std::vector<std::string>* files) {
    return tav::guiMain(argc, argv, *files);
}
