#pragma once
// The program's entry after main: options first, then either the batch mode
// or the graphical editor.
//
//   tav [--] [FILE [FILE2]]          the editor, FILE in the upper pane and
//                                    FILE2 in the lower one
//   tav --batch SCRIPT [FILE [FILE2]] run SCRIPT's commands without a display
//                                    (with --journal, keeping a crash journal)
//   tav --diff [--aligned] A B       print how B differs from A as a script
//                                    (aligned: with inserts and deletes)
//   tav --help | --version
//
// Options begin with "--"; "--" ends them, so a file named "--x" opens with
// "tav -- --x". An unknown option prints a message and exits with status 2.

#include <string>
#include <vector>

namespace tav {

// The graphical editor: argc/argv as main received them (for the toolkit)
// and the paths to open, at most two.
using GuiEntry = int (*)(int argc, char** argv, const std::vector<std::string>& files);

// Returns the process's exit status. With gui null (a build without the user
// interface) a start that would open the editor says so and points at --batch.
int runCommandLine(int argc, char** argv, GuiEntry gui);

} // namespace tav
