#pragma once
// Export Patches and Import Patches: a buffer's patches written to a file as
// a Tav script, IPS or IPS32, and such a file laid over a buffer.

#include <optional>
#include <string>
#include <string_view>

namespace tav {

class EditBuffer;

enum class PatchFileFormat { Script, Ips, Ips32 };

// "script", "ips", "ips32" (any case); nothing for another word.
[[nodiscard]] std::optional<PatchFileFormat> patchFileFormatNamed(std::string_view word);
// The format a file name suggests: ".ips" and ".ips32" their own, any other
// name a script.
[[nodiscard]] PatchFileFormat patchFileFormatOf(std::string_view path);

// Writes what buffer's patches change (the patched bytes as the buffer reads
// them, stretches of overlapping patches merged) to path, through a
// temporary file and a rename. A file buffer's patches go out at their file
// offsets (a placed file's addresses less its placement), a process's at
// their addresses. IPS needs a file buffer and offsets within its limit.
// False, with the reason in error, when nothing was written.
[[nodiscard]] bool exportPatches(const EditBuffer& buffer, const std::string& path, PatchFileFormat format,
                                 std::string& error);

// Reads an IPS or IPS32 file, or a Tav script of select, write and fill
// lines, and lays its edits over buffer as patches that one undo takes back
// (at file offsets: a placed file's placement is added).
// A file that cannot be read whole is refused with its reason and the
// buffer is left as it was.
[[nodiscard]] bool importPatches(EditBuffer& buffer, const std::string& path, std::string& error);

} // namespace tav
