#pragma once
// Saving into a live process changes a running program at once, with no
// copy to go back to: the window asks first ("Write 2 patched bytes into
// process python3 (4242)?") and says afterwards what it wrote. A ticked
// "Don't ask again for this process" box stops the question for that
// program's name from then on; the state file remembers the names.

#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <string>
#include <string_view>

namespace tav {

// The state file's key: the program names written into without a question,
// each followed by '/' (which no file name holds).
inline constexpr std::string_view UNASKED_PROCESS_WRITES_KEY = "ProcessWritesUnasked";

// "python3 (4242)": the name the pane's title shows for a process buffer.
[[nodiscard]] std::string processLabel(const BufferPane& pane);

// The count of distinct bytes the buffer's patches cover.
[[nodiscard]] Size patchedByteCount(const BufferPane& pane);

// True when the write may go ahead: the user said Yes, or asked not to be
// asked again for this program. The batch mode never asks.
[[nodiscard]] bool confirmProcessWrite(AppState& state, UserInterface& ui, const BufferPane& pane,
                                       Size byteCount);

// "Wrote 2 bytes into process python3 (4242)." after a whole commit; the
// batch mode keeps its output as it was and says nothing.
void reportProcessWrite(UserInterface& ui, const BufferPane& pane, Size byteCount);

} // namespace tav
