#pragma once
// Where format definitions are found and which one fits a file: the user's
// $XDG_DATA_HOME/tav/formats/ (~/.local/share/tav/formats/) first, then the
// package's /usr/share/tav/formats/, each searched with its subfolders (a
// copy of the public gallery keeps its tree). A definition fits when the
// file's first bytes are the contents of its first field, or else when the
// file's name ends in one of its meta/file-extension; the user's folder
// wins a tie.

#include "structure/byte_source.h"

#include <string>
#include <vector>

namespace tav {

// The folders in the order they are searched; ones that do not exist are kept.
[[nodiscard]] std::vector<std::string> formatFolders();

// What discovery needs of one definition, read from its file.
struct FormatSignature {
    std::string path;
    std::vector<std::string> extensions;
    std::vector<Byte> magic;
};

// Every .ksy under folders that loads, in folder order then by path.
// Definitions that do not load are left out (Open Format names their fault).
[[nodiscard]] std::vector<FormatSignature> formatSignatures(const std::vector<std::string>& folders);

// The definition that fits the file named fileName whose bytes are data,
// or empty.
[[nodiscard]] std::string fittingFormat(const std::vector<FormatSignature>& formats,
                                        const std::string& fileName, const ByteSource& data);

} // namespace tav
