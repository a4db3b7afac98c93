#pragma once
// Runs a reference tool of the field (sha256sum, objdump, python3) and
// takes what it prints, so tests can hold the program's answers against
// theirs.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav::test {

// The standard output of arguments run as a program (arguments[0] looked up
// on PATH); nothing when it cannot be run or exits with a status other than 0.
[[nodiscard]] std::optional<std::string> commandOutput(const std::vector<std::string>& arguments);

// Whether program is found on PATH.
[[nodiscard]] bool programAvailable(std::string_view program);

} // namespace tav::test
