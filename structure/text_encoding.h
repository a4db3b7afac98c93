#pragma once
// The text encodings a definition's str fields may name, decoded to UTF-8.
// A byte sequence the encoding does not allow becomes U+FFFD.

#include <string>
#include <string_view>

namespace tav {

[[nodiscard]] bool isKnownEncoding(std::string_view name);

// name as isKnownEncoding takes it, in any case; empty is UTF-8.
[[nodiscard]] std::string decodeText(std::string_view bytes, std::string_view name);

} // namespace tav
