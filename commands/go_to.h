#pragma once
// Where Edit > Go To... goes: an address written as the input box writes
// numbers (0x1000, 4096), +N or -N bytes from the selection start, or end
// (the last byte).

#include "source/types.h"

#include <optional>
#include <string_view>

namespace tav {

// What the dialog says it takes.
inline constexpr std::string_view GO_TO_PROMPT =
    "Address (0x1000 or 4096), +N or -N bytes from the selection, or end:";

// The address text names, or none when it names none: not a number, a
// step below 0 or past the last address. end is the last byte of the data
// from base on (base itself when there is none).
[[nodiscard]] std::optional<Address> goToTarget(std::string_view text, Address selectionStart, Address base,
                                                Size size);

} // namespace tav
