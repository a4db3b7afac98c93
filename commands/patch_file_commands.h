#pragma once
// File > Export Patches... and File > Import Patches...: the active buffer's
// patches written to a Tav script, IPS or IPS32 file, and such a file laid
// over the active buffer as one undo step.

#include "patches/patch_files.h"
#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <string>

namespace tav {

// Exports to path in format; a failure is shown as "Cannot export the
// patches!" with its reason. True when the file was written.
bool exportActivePatches(AppState& state, UserInterface& ui, const std::string& path, PatchFileFormat format);
// Imports path; a failure is shown as "Cannot import the patches!" with its
// reason, and the buffer stays as it was.
bool importActivePatches(AppState& state, UserInterface& ui, const std::string& path);

// The menu commands: the file chooser picks the file; an exported file's
// name picks its format (".ips", ".ips32", anything else a script).
int exportPatchesCommand(AppState& state, UserInterface& ui);
int importPatchesCommand(AppState& state, UserInterface& ui);

} // namespace tav
