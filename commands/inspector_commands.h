#pragma once
// The inspector: the bytes at the active pane's selection start read as
// every type of its table, one row each, and a value typed into a row
// written back there as one patch. Whether the panel shows is remembered
// in the state file from one run to the next.

#include "inspect/inspect_read.h"
#include "commands/app_state.h"
#include "commands/user_interface.h"

#include <array>
#include <string>
#include <string_view>

namespace tav {

using InspectorRows = std::array<InspectedValue, INSPECT_TYPE_COUNT>;

// The rows for buffer's selection start, in the order of INSPECT_TYPES.
// Past the end of the data every row is empty.
[[nodiscard]] InspectorRows inspectorRows(const BufferPane& buffer);

// Where an edited row writes: the pane and the selection start its rows
// were read for. The window takes it when the value is committed, so that a
// click elsewhere that closes the editor moves neither.
struct InspectorTarget {
    BufferPane* pane = nullptr;
    Address address = 0;
};

[[nodiscard]] InspectorTarget inspectorTarget(AppState& state);

// Writes text, read as the row's type, at target as one patch and
// refreshes. A text the type cannot take shows the refusal and writes
// nothing, as does any text while long work runs. True when the patch is
// laid.
bool editInspectorRow(AppState& state, UserInterface& ui, const InspectorTarget& target, std::size_t row,
                      std::string_view text);

} // namespace tav
