#pragma once
// Reading a whole /proc file, the way every reader of /proc texts does it.

#include <optional>
#include <string>

namespace tav {

// The whole text of the file at path, or nullopt when it cannot be opened
// (the process is gone or access is refused). A read that fails part way
// ends the text there.
[[nodiscard]] std::optional<std::string> readTextFile(const std::string& path);

} // namespace tav
