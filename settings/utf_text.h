#pragma once
// Conversion between the UTF-16 text of the user interface and the UTF-8
// bytes of the settings file.

#include <cstddef>
#include <string>
#include <string_view>

namespace tav {

// Appends the UTF-8 bytes of a code point that is neither a surrogate nor
// past U+10FFFF.
void appendUtf8(std::string& out, char32_t codePoint);

// An unpaired surrogate becomes U+FFFD.
[[nodiscard]] std::string utf16ToUtf8(std::u16string_view text);

// At most maxUnits UTF-16 units; a character that would not fit whole is
// left out rather than split. A byte that does not start or continue a
// valid sequence becomes U+FFFD.
[[nodiscard]] std::u16string utf8ToUtf16(std::string_view text, std::size_t maxUnits);

} // namespace tav
