#pragma once
// The window's keys as Help > Keys lists them: the pane's own keys, then
// every key of the command table with the command it runs.

#include <string>
#include <vector>

namespace tav {

// "Ctrl+O  —  Open File", one row a key.
[[nodiscard]] std::vector<std::string> keyListRows();

} // namespace tav
