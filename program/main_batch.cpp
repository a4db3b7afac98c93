// Entry point of a build without the Qt user interface: only the command line
// options and the batch mode are available.
#include "program/command_line.h"

int main(int argc, char** argv) {
    return tav::runCommandLine(argc, argv, nullptr);
}
