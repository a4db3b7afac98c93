#pragma once
// Writing a small file of the program's own (the settings, the state file)
// so that a reader never sees half of it: the text goes into a temporary
// file beside the target, is flushed to the disk and renamed over it.

#include <string>
#include <string_view>

namespace tav {

// Replaces the file at path with text. A symbolic link at path stays and
// the file it names is replaced. A file that exists keeps its mode; a new
// one is private to its owner (0600). False when any step fails; the old
// file then stays as it was and no temporary file is left behind.
bool replaceFileText(const std::string& path, std::string_view text);

} // namespace tav
