#pragma once
// The words of a batch script line, as the batch mode and the script import
// both read them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tav {

// Without leading blanks and trailing blanks or carriage return.
[[nodiscard]] std::string_view trimmed(std::string_view text);

// Splits off the first word; rest is what follows it, leading blanks removed.
[[nodiscard]] std::string_view firstWord(std::string_view text, std::string_view& rest);

// A token of the input language read as Go to reads it (4096, 0x1000): the
// first eight bytes of its pattern as a little-endian number.
[[nodiscard]] std::optional<std::uint64_t> numberToken(std::string_view token);

} // namespace tav
