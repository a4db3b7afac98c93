// Entry point of the desktop build. The command line is read first: the
// options and the batch mode run without any display, and only the editor
// itself (guiMain) creates the Qt application.
#include "shell/command_line.h"
#include "shell/qt/gui_main.h"

int main(int argc, char** argv) {
    return tav::runCommandLine(argc, argv, &tav::guiMain);
}
