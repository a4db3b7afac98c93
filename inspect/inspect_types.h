#pragma once
// The types the inspector reads the bytes at the selection start as, in the
// order of its rows. Each is named as the user sees it ("u16le") and says
// how many bytes it takes and in which order they are read.

#include "source/types.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tav {

enum class InspectKind { Unsigned, Signed, Float, Utf8, Utf16, Time, Binary };

struct InspectType {
    std::string_view name;
    InspectKind kind;
    // Bytes the type takes; for utf8 the first byte says how many more
    // follow, and a UTF-16 character after a high surrogate takes four.
    std::size_t width;
    bool bigEndian;
};

inline constexpr std::size_t INSPECT_TYPE_COUNT = 23;
// The widest type's bytes: all that is ever read at the selection start.
inline constexpr std::size_t INSPECT_MAX_WIDTH = 8;

inline constexpr std::array<InspectType, INSPECT_TYPE_COUNT> INSPECT_TYPES{{
    {"u8", InspectKind::Unsigned, 1, false},    {"i8", InspectKind::Signed, 1, false},
    {"u16le", InspectKind::Unsigned, 2, false}, {"u16be", InspectKind::Unsigned, 2, true},
    {"i16le", InspectKind::Signed, 2, false},   {"i16be", InspectKind::Signed, 2, true},
    {"u32le", InspectKind::Unsigned, 4, false}, {"u32be", InspectKind::Unsigned, 4, true},
    {"i32le", InspectKind::Signed, 4, false},   {"i32be", InspectKind::Signed, 4, true},
    {"u64le", InspectKind::Unsigned, 8, false}, {"u64be", InspectKind::Unsigned, 8, true},
    {"i64le", InspectKind::Signed, 8, false},   {"i64be", InspectKind::Signed, 8, true},
    {"f32le", InspectKind::Float, 4, false},    {"f32be", InspectKind::Float, 4, true},
    {"f64le", InspectKind::Float, 8, false},    {"f64be", InspectKind::Float, 8, true},
    {"utf8", InspectKind::Utf8, 1, false},      {"utf16le", InspectKind::Utf16, 2, false},
    {"time32le", InspectKind::Time, 4, false},  {"time64le", InspectKind::Time, 8, false},
    {"binary", InspectKind::Binary, 1, false},
}};

// The bytes of one value: what the inspector reads at the selection start,
// or what a typed value is written as.
struct InspectBytes {
    std::array<Byte, INSPECT_MAX_WIDTH> bytes{};
    std::size_t count = 0;

    void push(Byte byte) {
        if (count < bytes.size()) {
            bytes[count++] = byte;
        }
    }
};

// The row of the type called name, or none.
[[nodiscard]] constexpr std::optional<std::size_t> inspectTypeIndex(std::string_view name) {
    for (std::size_t row = 0; row < INSPECT_TYPES.size(); ++row) {
        if (INSPECT_TYPES[row].name == name) {
            return row;
        }
    }
    return std::nullopt;
}

// The type called name, or none.
[[nodiscard]] constexpr std::optional<InspectType> inspectTypeNamed(std::string_view name) {
    if (const auto row = inspectTypeIndex(name)) {
        return INSPECT_TYPES[*row];
    }
    return std::nullopt;
}

} // namespace tav
