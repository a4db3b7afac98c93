#pragma once
// tav --diff A B: the bytes in which B differs from A, as a Tav batch script
// that turns a copy of A into B (what cmp -l lists, but replayable). Where B
// is shorter, its last lines delete A's tail.

#include <ostream>
#include <string>

namespace tav {

enum class DifferenceOutcome {
    Complete,  // the script turns A into B
    Unreadable // a file could not be opened; error says why
};

class EditBuffer;

// Opens the files at pathA and pathB into a and b; false, with the path and
// the reason in error, when either cannot be read.
[[nodiscard]] bool openBothFiles(const std::string& pathA, const std::string& pathB, EditBuffer& a,
                                 EditBuffer& b, std::string& error);

// Writes the script to out. Equal stretches are skipped by the difference
// search; differences closer than a few bytes share one write.
DifferenceOutcome writeDifferenceScript(const std::string& pathA, const std::string& pathB, std::ostream& out,
                                        std::string& error);

} // namespace tav
