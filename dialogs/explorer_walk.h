#pragma once
// The process explorer driven by a path text instead of taps, for the batch
// mode: it opens at the process list and activates, one component after the
// other, the row whose first column equals the component exactly (the
// process name, a level word, a module name, a heap id such as
// "55D0C3A4B000", a block address; ".." goes up), as a user tapping them
// would, so the ProcessPick ends up as the user's taps would leave it. Empty
// components are skipped; a component after a picked leaf is an error.

#include "dialogs/process_explorer.h"

#include <string>
#include <string_view>
#include <vector>

namespace tav {

struct ExplorerWalkResult {
    bool ok = false;
    std::string failedComponent; // the component that matched no row (when !ok)
    std::string error;           // a sentence saying why (when !ok)
    // The state reached, also when the walk failed (then: where it stopped).
    ExplorerLevel level = ExplorerLevel::Processes;
    std::array<std::string, 3> headers;
    std::vector<ListRow> rows; // the rows of the level reached
    std::string explorerPath;
    std::string pathText; // explorerPath, or it followed by a picked leaf
};

// Walks path ("" is the process list; "bash/", "bash/Modules/",
// "bash/Heaps/55D0C3A4B000/", "bash/Modules/libc.so.6" picks that module).
// pick receives what the activations store.
[[nodiscard]] ExplorerWalkResult walkExplorerPath(ToolHelp& toolHelp, ProcessPick& pick,
                                                  std::string_view path);

} // namespace tav
