#pragma once
// The texts of the three status fields (position, size, value) and the
// offset column's width, as pure functions of plain values, so that the
// status refresh only gathers the values and hands the texts to the window.
// All texts are UTF-16 (plain ASCII in practice).

#include "core/size_format.h"
#include "source/types.h"

#include <cstdint>
#include <string>

namespace tav {

// The bytes the larger of the two buffer sizes needs, at least 2, at most 8:
// 0xFFFF gives 2, 0x10000 gives 3, 0x1000000 gives 4, 0x100000000 gives 5.
[[nodiscard]] std::int32_t offsetSizeFor(Size upperSize, Size lowerSize);

// The selection start in upper-case hex, at least four digits: 0x1F gives "001F".
[[nodiscard]] std::u16string positionText(Address selectionStart);

// formatSize of the selection length, or of the buffer size when the
// selection is one byte or less (0 is a wrapped-around length).
[[nodiscard]] std::u16string sizeText(Size selectionLength, Size bufferSize);

// How many bytes the value field covers: the selection length, at most 4.
[[nodiscard]] Size valueByteCount(Size selectionLength);

// The value of the first min(count, 4) bytes as a little-endian unsigned
// 32-bit number: base 16 "1234h", 10 signed ("-1"), 8 "37777777777o",
// 2 "101b". count is what the read yielded; 0 (past the end of the data)
// gives the empty text. Any other base shows the base-16 form, so a
// hand-edited setting never hides the value.
[[nodiscard]] std::u16string valueText(const Byte* bytes, Size count, std::int32_t baseNumber);

struct MappedSpan;

// The mapping part of the status row: the mapping's name ("[heap]", a file's
// base name, "anonymous" for one without a name) and its permissions, or
// "unmapped" when span is null. UTF-8, as the name is.
[[nodiscard]] std::string mappingText(const MappedSpan* span);

struct StatusTexts {
    std::u16string position;
    std::u16string size;
    std::u16string value;
};

// The three fields at once. valueBytes holds valueCount bytes read at
// selectionStart (ask for valueByteCount(selectionLength) of them).
[[nodiscard]] StatusTexts composeStatus(Address selectionStart, Size selectionLength, Size bufferSize,
                                        const Byte* valueBytes, Size valueCount, std::int32_t baseNumber);

} // namespace tav
