#pragma once
// The four operations that put a new source into the active pane and title
// it; the panes' alignment, of the buffer that was there, ends. A failed
// open or save changes nothing: the buffer, its patches and the title stay
// as they were, and the buffer's lastError() says why.

#include "commands/app_state.h"
#include "commands/user_interface.h"
#include "source/types.h"

#include <cstdint>
#include <string>

namespace tav {

// Drops the active buffer's source and patches, moves selection and top to
// address 0 and titles the pane title (the buffer's name stays empty).
bool resetActivePane(AppState& state, UserInterface& ui, const std::string& title);
// Opens path placed at placement (0: as a plain file); selection and top go
// to the placement; title = the file-name part.
bool openFileInActivePane(AppState& state, UserInterface& ui, const std::string& path, Address placement = 0);

// SourceChanged: the file changed on disk while it was saved, and the copy
// was not put in place; NeedsChoice: the target has other names or an owner
// a new file would lose, and way was Ask. Either leaves the target as it was.
enum class SaveOutcome { Saved, Cancelled, Failed, SourceChanged, NeedsChoice };

// Saves to path, which becomes the buffer's name; selection and top stay.
// The writing runs as long work ("Saving"); a cancel leaves the buffer, the
// target and its folder as they were. Any outcome but Saved and Cancelled
// leaves the reason in the buffer's lastError().
SaveOutcome saveActivePane(AppState& state, UserInterface& ui, const std::string& path,
                           TargetWay way = TargetWay::Ask);
// Opens the process over its whole mapped address space; the selection (one
// byte) and the top go to goToAddress, or when it is 0 to memoryBase +
// PROCESS_CODE_OFFSET (the lowest mapping when memoryBase is unknown, 0).
bool openProcessInActivePane(AppState& state, UserInterface& ui, const std::string& name,
                             std::int64_t processId, Address memoryBase, Address goToAddress);
// A file opened into the lower pane is there to be compared with the upper
// one: the window shows both panes, sharing the height.
void showLowerPaneBeside(AppState& state, UserInterface& ui, const BufferPane& opened);
// Reads a process buffer's mappings afresh and fits the scroll bar to them;
// nothing for a buffer without mappings.
void refreshMappings(BufferPane& pane);

// The title text of a buffer's name: the text after the last '/', or the
// whole name when it has none.
[[nodiscard]] std::string fileNamePart(const std::string& name);

} // namespace tav
