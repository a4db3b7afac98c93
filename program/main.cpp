// Entry point of the desktop build. The command line is read first: the
// options and the batch mode run without any display and without loading
// the window's module, which alone links the Qt libraries.
#include "program/command_line.h"
#include "commands/window_module.h"

int main(int argc, char** argv) {
    return tav::runCommandLine(argc, argv, &tav::runWindowModule);
}
