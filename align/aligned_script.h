#pragma once
// tav --diff --aligned A B: a Tav batch script that turns a copy of A into
// B by the alignment of the two (align/alignment.h), so bytes that moved
// cost an insert or a delete rather than a rewrite of everything after them.
//
// The lines run from the end of the file to its start ("select" and
// "write" over changed bytes, "insert" where B has bytes A has not, "delete"
// where A has bytes B has not), so every address in them is A's own. Bytes
// B adds at A's very end are written there, since a write past the end grows
// the file.

#include "patches/file_difference.h"

#include <ostream>
#include <string>

namespace tav {

// Writes the script to out: Complete, or Unreadable with the reason in error.
DifferenceOutcome writeAlignedScript(const std::string& pathA, const std::string& pathB, std::ostream& out,
                                     std::string& error);

} // namespace tav
