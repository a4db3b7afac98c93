#pragma once
// Small path and file-system steps shared by everything that writes a file
// through a temporary file and a rename (saving a buffer, the settings file).

#include <string>

namespace tav {

// The folder part of path: "." without a '/', "/" for a file in the root.
[[nodiscard]] std::string folderOf(const std::string& path);
// The text after the last '/', or the whole path without one.
[[nodiscard]] std::string baseNameOf(const std::string& path);
// Where a write to path should land: the file a symbolic link names, so that
// the link stays (a dotfile linked into a repository, say), also when that
// file does not exist yet (a dangling link: the write creates it); path
// itself when it is no link, or a loop of links.
[[nodiscard]] std::string resolveLinkTarget(const std::string& path);
// Whether path names an existing file (a link: the file it names) that is not
// the file at other; false when path names nothing. An empty other is no file.
[[nodiscard]] bool namesAnotherExistingFile(const std::string& path, const std::string& other);
// Makes a rename in path's folder durable. Not every file system can sync a
// folder; nothing is lost then that the rename has not made visible already.
void syncFolderOf(const std::string& path);

} // namespace tav
