#pragma once
// Seconds since 1970-01-01 00:00:00 UTC and the date and time they name on
// the proleptic Gregorian calendar, without leap seconds (as the kernel
// counts them). Only years 0001 to 9999 are written out, so that every text
// has the one form "YYYY-MM-DD HH:MM:SS UTC".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

// 0001-01-01 00:00:00 and 9999-12-31 23:59:59.
inline constexpr std::int64_t FIRST_UTC_SECOND = -62135596800;
inline constexpr std::int64_t LAST_UTC_SECOND = 253402300799;

// "1969-12-31 23:59:59 UTC" for -1; none outside FIRST_UTC_SECOND .. LAST_UTC_SECOND.
[[nodiscard]] std::optional<std::string> utcText(std::int64_t seconds);

// The seconds of a date and time written as utcText writes it. The date and
// the time may be parted by 'T' as well as a space, and " UTC", "UTC" or "Z"
// may end it or be left out. None for anything else, for a day the month
// does not have, or an hour, minute or second out of its range.
[[nodiscard]] std::optional<std::int64_t> utcSeconds(std::string_view text);

} // namespace tav
