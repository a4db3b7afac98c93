#pragma once
// The words of a batch script line, as the batch mode and the script import
// both read them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

// Without leading blanks and trailing blanks or carriage return.
[[nodiscard]] std::string_view trimmed(std::string_view text);

// Splits off the first word; rest is what follows it, leading blanks removed.
[[nodiscard]] std::string_view firstWord(std::string_view text, std::string_view& rest);

// An address, a length or a process id: a whole number, decimal (4096) or hex
// after 0x or 0X (0x1000), that fits in 64 bits. Nothing for any other token:
// a sign, a letter among the digits, an exponent, a value past 2^64 - 1.
[[nodiscard]] std::optional<std::uint64_t> wholeNumber(std::string_view token);

// The reason a token that wholeNumber refuses gives for the argument named
// name ("ADDRESS 'zz' is not a whole number ...").
[[nodiscard]] std::string notAWholeNumber(std::string_view name, std::string_view token);

} // namespace tav
