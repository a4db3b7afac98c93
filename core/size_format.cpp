/*
 * Picks the unit by comparing the integer count, so rounding cannot move a value to another row,
 * then widens the text character by character. 16383 is the last count shown exactly; 16384 reads
 * "16.00 K".
 */
#include "core/size_format.h"

#include <cstdio>

namespace tav {

std::u16string formatSize(Size count) {
    char text[64];
    // Above 2^53 the double drops low bits, far below the third decimal of a G.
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
