#pragma once
// Text from a script or a file name on its way to a terminal or into a
// script's comment: the bytes that would act on it (NUL, ESC, newline and
// the other control bytes) are written as escapes, \0 and \x1B, so that an
// error line cannot clear the screen or retitle the window, and a name in a
// comment line cannot end the comment and become a command.

#include <string>
#include <string_view>

namespace tav {

enum class Backslash { Kept, Escaped };

// With Backslash::Escaped a backslash becomes \\ as well, so that an echoed
// command reads back unambiguously.
[[nodiscard]] std::string escapedForTerminal(std::string_view text, Backslash backslash = Backslash::Kept);

} // namespace tav
