#pragma once
// The selection's bytes written as source text for another language or
// tool: a C array, a Python bytes literal, base64, a hex string, a Go slice
// or a Rust array. Each reads back to exactly the same bytes in its own
// language.

#include "source/types.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

enum class CopyFormat { C, Python, Base64, Hex, Go, Rust };

struct CopyFormatInfo {
    CopyFormat format;
    // The batch word ("python") and the menu's text ("Python Bytes").
    std::string_view word;
    std::string_view label;
};

inline constexpr std::array<CopyFormatInfo, 6> COPY_FORMATS{{
    {CopyFormat::C, "c", "C Array"},
    {CopyFormat::Python, "python", "Python Bytes"},
    {CopyFormat::Base64, "base64", "Base64"},
    {CopyFormat::Hex, "hex", "Hex String"},
    {CopyFormat::Go, "go", "Go Slice"},
    {CopyFormat::Rust, "rust", "Rust Array"},
}};

[[nodiscard]] std::optional<CopyFormat> copyFormatNamed(std::string_view word);

// The text of count bytes in format. The arrays are declared under the name
// "data" with twelve bytes a line; base64, hex and Python are one line.
// Nothing for a lack of memory.
[[nodiscard]] std::optional<std::string> copyAsText(CopyFormat format, const Byte* bytes, std::size_t count);

} // namespace tav
