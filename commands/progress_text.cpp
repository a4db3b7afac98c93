/*
 * Formats amounts and progress lines for running work; progressText uses decimalAmount both for
 * the bytes done and for the rate.
 */
#include "commands/progress_text.h"

#include <array>
#include <cstdio>

namespace tav {

std::string decimalAmount(double bytes) {
    static constexpr std::array<const char*, 7> UNITS{"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    std::size_t unit = 0;
    // Rounded as printed, so 999.96 kB shows as "1.0 MB", not "1000 kB".
    while (unit + 1 < UNITS.size() && bytes >= 999.5) {
        bytes /= 1000.0;
        ++unit;
    }
    char text[32];
    // The bound is 9.95 because "%.1f" would print 9.96 as "10.0"; it prints as "10" instead.
    // 2100000000 bytes are divided three times and give "2.1 GB".
    if (unit > 0 && bytes < 9.95) {
        std::snprintf(text, sizeof text, "%.1f %s", bytes, UNITS[unit]);
    } else {
        std::snprintf(text, sizeof text, "%.0f %s", bytes, UNITS[unit]);
    }
    return text;
}

std::string progressText(std::string_view label, Size done, Size total, double seconds) {
    std::string text(label);
    text += ' ';
    if (total != 0 && done <= total) {
        // The cast cuts off the fraction, so 100% appears only when done equals total. Floating
        // point keeps done * 100 from overflowing.
        const auto percent =
            static_cast<int>(static_cast<long double>(done) * 100 / static_cast<long double>(total));
        text += std::to_string(percent) + '%';
    } else {
        text += decimalAmount(static_cast<double>(done));
    }
    if (seconds > 0) {
        text += "  " + decimalAmount(static_cast<double>(done) / seconds) + "/s";
    }
    return text;
}

} // namespace tav
