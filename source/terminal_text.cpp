/*
 * Copies text byte by byte, swapping control bytes for printable escapes.
 */
#include "source/terminal_text.h"

#include <cstdio>

namespace tav {

std::string escapedForTerminal(std::string_view text, Backslash backslash) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where plain char is signed, 0xC3 would be negative and pass the < 0x20 test, so UTF-8
        // letters would be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) {
            out += "\\0";
        } else if (c == '\\' && backslash == Backslash::Escaped) {
            out += "\\\\";
        } else if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace tav
