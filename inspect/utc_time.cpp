/*
 * Converts between a count of seconds and a UTC date text by splitting the count into whole days
 * and a second of the day. utcText turns the days into a date with civilFromDays; utcSeconds reads
 * the text from left to right with one shared position, checks the fields and goes back through
 * daysFromCivil. The two day conversions are inverses and share the same March-based year and the
 * same day offset, so a change to one needs the matching change in the other.
 */
#include "inspect/utc_time.h"

#include <cstdio>

namespace tav {

namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;

// Days from 1970-01-01 to the given date, and back: the era-based
// conversions that hold for every year, before 1970 included. An era is
// 400 years, 146097 days; years count from March, so the leap day ends one.
constexpr std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // January and February belong to the year that began the March before.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years, so that yearOfEra stays within 0 to 399: year -1 is in era
    // -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // (153 * m + 2) / 5 is the number of days before month m counted from March: 0 for March, 31
    // for April, 61 for May.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day number of 1970-01-01 in this count: year 1969 of the March count, era 4,
    // yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080 - 719468 is 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

constexpr CivilDate civilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. The last term matters on the era's final
    // day, 146096, which would otherwise give year 400 instead of 399.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula of daysFromCivil: day 306 gives month 10 from March, which is
    // January, and day 1.
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

constexpr bool isLeapYear(std::int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// month must be 1 to 12, as it indexes the table.
constexpr unsigned daysInMonth(std::int64_t year, unsigned month) {
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Reads exactly digits decimal digits at text[position] and moves past them.
bool readDigits(std::string_view text, std::size_t& position, std::size_t digits, unsigned& value) {
    if (position + digits > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    // Moves only on success; after a failure position is unchanged, but value may hold part of a
    // number.
    position += digits;
    return true;
}

bool readCharacter(std::string_view text, std::size_t& position, char wanted) {
    if (position >= text.size() || text[position] != wanted) {
        return false;
    }
    ++position;
    return true;
}

} // namespace

std::optional<std::string> utcText(std::int64_t seconds) {
    if (seconds < FIRST_UTC_SECOND || seconds > LAST_UTC_SECOND) {
        return std::nullopt;
    }
    // Floor division: -1 is the last second of the day before.
    std::int64_t days = seconds / SECONDS_PER_DAY;
    std::int64_t secondOfDay = seconds % SECONDS_PER_DAY;
    // C++ division rounds toward zero: -1 gives day 0 and second -1, made here into day -1 and
    // second 86399.
    if (secondOfDay < 0) {
        secondOfDay += SECONDS_PER_DAY;
        --days;
    }
    const CivilDate date = civilFromDays(days);
    // The range above keeps the text to 23 characters; the compiler cannot
    // see that and warns of truncation below 64.
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02lld:%02lld:%02lld UTC",
                  static_cast<long long>(date.year), date.month, date.day,
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60));
    return std::string(text);
}

std::optional<std::int64_t> utcSeconds(std::string_view text) {
    std::size_t position = 0;
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    // The && chain stops at the first mismatch, so each read starts where the one before it ended.
    const bool dateRead = readDigits(text, position, 4, year) && readCharacter(text, position, '-') &&
                          readDigits(text, position, 2, month) && readCharacter(text, position, '-') &&
                          readDigits(text, position, 2, day);
    if (!dateRead || position >= text.size() || (text[position] != ' ' && text[position] != 'T')) {
        return std::nullopt;
    }
    ++position;
    const bool timeRead = readDigits(text, position, 2, hour) && readCharacter(text, position, ':') &&
                          readDigits(text, position, 2, minute) && readCharacter(text, position, ':') &&
                          readDigits(text, position, 2, second);
    if (!timeRead) {
        return std::nullopt;
    }
    const std::string_view zone = text.substr(position);
    // Compared whole, so anything else after the seconds, another zone or a trailing blank
    // included, is refused.
    if (!zone.empty() && zone != " UTC" && zone != "UTC" && zone != "Z") {
        return std::nullopt;
    }
    // The month is checked before daysInMonth is called with it; the order keeps the table index
    // in range.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return std::nullopt;
    }
    // The time is added forward even before 1970: 1969-12-31 23:59:59 is -86400 + 86399, so -1.
    return daysFromCivil(year, month, day) * SECONDS_PER_DAY + hour * 3600 + minute * 60 + second;
}

} // namespace tav
