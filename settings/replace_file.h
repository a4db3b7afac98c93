#pragma once
// Writing a small file of the program's own (the settings, the state file)
// so that a reader never sees half of it: the text goes into a temporary
// file beside the target, is flushed to the disk and renamed over it.
//
// Root may run with a user's folders (sudo -E, su without -), so the folder
// must be the running user's own and writable by nobody else (OwnFolder),
// and everything in it is reached through the open folder: nothing planted
// there is followed blindly.

#include <string>
#include <string_view>

namespace tav {

// Replaces the file at path with text. A symbolic link at path stays and
// the file it names is replaced, when that file's folder passes the same
// check as the link's. A file that exists keeps its mode; a new one is
// private to its owner (0600). False when any step fails, with a sentence
// naming the file or folder in error when one is given; the old file then
// stays as it was and no temporary file is left behind.
bool replaceFileText(const std::string& path, std::string_view text, std::string* error = nullptr);

} // namespace tav
