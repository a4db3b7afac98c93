#pragma once
// A byte count as a short text with a unit, for the status row and the
// process explorer. Header-only so that the dialogs, which do not link the
// shell, can use it as well.

#include "core/types.h"

#include <cstdio>
#include <string>

namespace tav {

// Below 16384: "16383 B"; below 1 MiB: "97.66 K"; below 1 GiB: "1.00 M";
// from 1 GiB on: "4.000 G" (a 64-bit count, so this row also covers
// terabytes: 2^40 gives "1024.000 G"). The factors are exact powers of two,
// so only the two- or three-decimal rounding shows: 1048575 gives "1024.00 K".
[[nodiscard]] inline std::u16string formatSize(Size count) {
    char text[64];
    const auto value = static_cast<double>(count);
    if (count < 0x4000) {
        std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(count));
    } else if (count < 0x100000) {
        std::snprintf(text, sizeof text, "%.2f K", value / 1024.0);
    } else if (count < 0x40000000) {
        std::snprintf(text, sizeof text, "%.2f M", value / (1024.0 * 1024.0));
    } else {
        std::snprintf(text, sizeof text, "%.3f G", value / (1024.0 * 1024.0 * 1024.0));
    }
    std::u16string wide;
    for (const char* c = text; *c != '\0'; ++c) {
        wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    }
    return wide;
}

} // namespace tav
