#pragma once
// The batch listing of a structure: every field, instances included, depth
// first, one a line: ADDRESS<TAB>SIZE<TAB>PATH<TAB>VALUE, the address and
// size in hex (the address is the buffer's, from base), the path as
// header.sections[3].name, the value as the tree shows it and nothing for
// a structure or an array. A value instance that names a structure read
// elsewhere is one line, not walked again.

#include "structure/structure_tree.h"

#include <ostream>
#include <string>

namespace tav {

// Writes the lines up to the first field that failed and returns
// "PATH: why" for it; empty when every field was read.
std::string listStructure(StructureTree& tree, Address base, std::ostream& out);

} // namespace tav
