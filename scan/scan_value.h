#pragma once
// The numbers a value scan compares with: the inspector's integer and float
// types, a typed number read as one of them, and the tests a scan applies to
// each place (the first scan's "= N" or "unknown", then the narrowing ones
// that compare with a number or with the value the place held at the scan
// before).
//
// A float typed without a tolerance matches within half of its last printed
// digit, so 1.5 matches 1.45 to 1.55 and 100 matches 99.5 to 100.5; 1.5~0.01
// names the tolerance. inf matches itself, nan every NaN. Integers match
// exactly. > and < compare exactly, between takes both ends; changed and
// unchanged compare the bits.

#include "inspect/inspect_types.h"

#include <optional>
#include <string>
#include <string_view>

namespace tav {

// The type called name among the ones a scan takes (u8 ... f64be); none for
// any other name, a character or time row of the inspector included.
[[nodiscard]] std::optional<InspectType> scanTypeNamed(std::string_view name);

// A typed number in a scan type's terms.
struct ScanNumber {
    // The bits of an integer (unsigned, the type's width).
    std::uint64_t bits = 0;
    // A float's value and the distance a match may lie from it.
    double value = 0;
    double tolerance = 0;
};

enum class ScanTest {
    Unknown, // every place: the first scan without a value
    Equal,
    NotEqual,
    Greater,
    Less,
    Between,
    Changed,
    Unchanged,
    Increased,
    Decreased,
    IncreasedBy,
    DecreasedBy,
};

struct ScanCondition {
    ScanTest test = ScanTest::Unknown;
    ScanNumber first;
    ScanNumber second; // between's upper end
};

// Whether the test compares with the value at the scan before; a first scan
// may only use Unknown and Equal.
[[nodiscard]] constexpr bool comparesWithPrevious(ScanTest test) {
    return test == ScanTest::Changed || test == ScanTest::Unchanged || test == ScanTest::Increased ||
           test == ScanTest::Decreased || test == ScanTest::IncreasedBy || test == ScanTest::DecreasedBy;
}

struct ParsedCondition {
    ScanCondition condition;
    // Why the text was refused; empty when condition holds it.
    std::string refusal;

    [[nodiscard]] bool accepted() const { return refusal.empty(); }
};

// A number typed for type: for an integer what the inspector's row takes
// (-1, 0xFF), for a float a decimal number, inf or nan with an optional
// ~TOLERANCE.
[[nodiscard]] ParsedCondition parseScanNumber(const InspectType& type, std::string_view text);

// The narrowing words: "= N", "!= N", "> N", "< N", "between A B",
// "changed", "unchanged", "increased", "decreased", "increased by N",
// "decreased by N".
[[nodiscard]] ParsedCondition parseNarrowing(const InspectType& type, std::string_view text);

// The forms parseNarrowing takes, for messages and usage texts.
inline constexpr std::string_view NARROWING_FORMS =
    "= N, != N, > N, < N, between A B, changed, unchanged, increased, decreased, increased by N or "
    "decreased by N";

} // namespace tav
