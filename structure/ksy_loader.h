#pragma once
// Reads a .ksy file (YAML) into a FormatDefinition, with the files it
// imports. A relative import ("riff", "../common/riff") is looked up beside
// the importing file; an absolute one ("/common/riff") in each format
// folder and then in each folder above the importing file, so a copy of
// the public gallery's tree reads as it is laid out. A file imported twice
// is read once; an import cycle is refused.
//
// A definition that does not parse, names a key or a feature this reader
// does not support, or whose expression does not parse is refused with
// "FILE:LINE:COLUMN: why".

#include "structure/ksy_definition.h"

#include <memory>
#include <string>
#include <vector>

namespace tav {

struct DefinitionLoad {
    std::shared_ptr<const FormatDefinition> definition;
    std::string error;
    [[nodiscard]] bool loaded() const { return definition != nullptr; }
};

[[nodiscard]] DefinitionLoad loadFormatDefinition(const std::string& path,
                                                  const std::vector<std::string>& formatFolders = {});

// The same for a definition held in text; path names it in messages and
// places its relative imports.
[[nodiscard]] DefinitionLoad loadFormatDefinitionText(const std::string& text, const std::string& path,
                                                      const std::vector<std::string>& formatFolders = {});

} // namespace tav
