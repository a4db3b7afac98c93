/*
 * Checks the arithmetic behind scrolling, with no pane involved. scrollTarget turns a scroll
 * action into a new top address, scrollByLines does the same for a signed number of lines, and
 * ScrollScale converts between 64-bit positions and the int range of a scroll bar. New tops stop
 * at 0 and at the highest address instead of wrapping round. The tests work through tables of
 * cases, and the case's name in the trace tells which one failed.
 */
#include "pane/scroll_scale.h"
#include "pane/scroll_target.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace tav {
namespace {

constexpr Address HIGHEST = std::numeric_limits<Address>::max();

TEST(ScrollTarget, EveryCode) {
    struct Case {
        const char* name;
        ScrollCode code;
        // Counts units of 16 bytes and matters only to the thumb codes; the end scroll case passes
        // 7 and the top stays.
        std::uint64_t trackPosition;
        // Top, base and size, in that order: Top goes to the base, Bottom to base plus size.
        ScrollExtent extent;
        Size bytesPerRow;
        Address expected;
    };
    // A page is 8 rows, so with 8 bytes per row 100 goes to 36 or 164. Lines and pages are limited
    // by 0 and the highest address, not by the base or the data's end. The thumb rounds the offset
    // from the base down to whole rows: position 1 is 16 bytes, 12 with rows of 6. Rounding the
    // address instead would give 0x2010, which is itself a multiple of 6.
    const Case cases[] = {
        {"line up", ScrollCode::LineUp, 0, {100, 0, 1000}, 8, 92},
        {"line up from below one row stops at 0", ScrollCode::LineUp, 0, {5, 0, 1000}, 8, 0},
        {"line up from 0 stays", ScrollCode::LineUp, 0, {0, 0, 1000}, 8, 0},
        {"line down", ScrollCode::LineDown, 0, {100, 0, 1000}, 8, 108},
        {"line down past the end has no limit", ScrollCode::LineDown, 0, {1000, 0, 1000}, 8, 1008},
        {"page up", ScrollCode::PageUp, 0, {100, 0, 1000}, 8, 36},
        {"page up goes below the base", ScrollCode::PageUp, 0, {0x10000, 0x10000, 1000}, 8, 0xFFC0},
        {"page up stops at 0", ScrollCode::PageUp, 0, {40, 0, 1000}, 8, 0},
        {"page down", ScrollCode::PageDown, 0, {100, 0, 1000}, 8, 164},
        {"thumb position 1 with 6 bytes per row",
         ScrollCode::ThumbPosition,
         1,
         {500, 0x2000, 1000},
         6,
         0x2000 + 12},
        {"thumb track 3 with 6 bytes per row",
         ScrollCode::ThumbTrack,
         3,
         {500, 0x2000, 1000},
         6,
         0x2000 + 48},
        {"thumb with 0 bytes per row lands unrounded",
         ScrollCode::ThumbTrack,
         3,
         {500, 0x2000, 1000},
         0,
         0x2000 + 48},
        {"top", ScrollCode::Top, 0, {500, 0x2000, 1000}, 8, 0x2000},
        {"bottom of a 100-byte file", ScrollCode::Bottom, 0, {16, 0, 100}, 8, 100},
        {"bottom of a process",
         ScrollCode::Bottom,
         0,
         {16, 0x5555'0000'0000, 0x2000000},
         8,
         0x5555'0000'0000 + 0x2000000},
        {"end scroll leaves the top", ScrollCode::EndScroll, 7, {123, 0, 1000}, 8, 123},
        {"an unknown code leaves the top", static_cast<ScrollCode>(42), 7, {123, 0, 1000}, 8, 123},
        {"lines with 0 bytes per row stay", ScrollCode::LineDown, 0, {123, 0, 1000}, 0, 123},
        {"pages with 0 bytes per row stay", ScrollCode::PageUp, 0, {123, 0, 1000}, 0, 123},
        {"line down at the top of the address space stops there",
         ScrollCode::LineDown,
         0,
         {HIGHEST - 3, 0, 1000},
         8,
         HIGHEST},
        {"page down near the top of the address space stops there",
         ScrollCode::PageDown,
         0,
         {HIGHEST - 20, 0, 1000},
         8,
         HIGHEST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrollTarget(c.code, c.trackPosition, c.extent, c.bytesPerRow), c.expected);
    }
}

// 0x1234 is 4660, not a multiple of 6. Line steps do not align the top to a row, so 4660 goes to
// 4666 and back exactly.
TEST(ScrollTarget, LineDownThenUpReturns) {
    const ScrollExtent extent{0x1234, 0, 0x10000};
    const Address down = scrollTarget(ScrollCode::LineDown, 0, extent, 6);
    EXPECT_EQ(scrollTarget(ScrollCode::LineUp, 0, {down, 0, 0x10000}, 6), 0x1234u);
}

TEST(ScrollByLines, MovesLikeLineActions) {
    struct Case {
        const char* name;
        Address top;
        std::int64_t lines;
        Address expected;
    };
    // Rows are 8 bytes, so three lines are 24. The two extreme counts times 8 do not fit in 64
    // bits, and the smallest has no positive counterpart; both must still end at a limit.
    const Case cases[] = {
        {"three down", 100, 3, 124},
        {"three up", 100, -3, 76},
        {"up past 0 stops at 0", 10, -3, 0},
        {"no lines", 100, 0, 100},
        {"down past the highest address stops there", HIGHEST - 10, 3, HIGHEST},
        {"the most lines up", 100, std::numeric_limits<std::int64_t>::min(), 0},
        {"the most lines down", 100, std::numeric_limits<std::int64_t>::max(), HIGHEST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scrollByLines(c.top, c.lines, 8), c.expected);
    }
}

TEST(ScrollScale, CountsOneToOneWithinTheBar) {
    // 32 MiB in units of 16 bytes is 0x200000, which fits an int, so one bar step is one unit.
    const ScrollScale scale(0x2000000 / 16);
    EXPECT_EQ(scale.unitsPerStep(), 1u);
    EXPECT_EQ(scale.barMaximum(), 0x200000);
    EXPECT_EQ(scale.toBar(12345), 12345);
    EXPECT_EQ(scale.fromBar(12345), 12345u);
    EXPECT_EQ(scale.toBar(0x300000), 0x200000) << "past the range: the bar's end";
    EXPECT_EQ(scale.fromBar(-5), 0u);
    EXPECT_EQ(scale.fromBar(INT_MAX), 0x200000u);
}

// The largest range that still maps one to one; one more unit and the next test's scaling begins.
TEST(ScrollScale, ExactlyIntMaxIsNotScaled) {
    const ScrollScale scale(INT_MAX);
    EXPECT_EQ(scale.unitsPerStep(), 1u);
    EXPECT_EQ(scale.barMaximum(), INT_MAX);
    EXPECT_EQ(scale.fromBar(INT_MAX), static_cast<std::uint64_t>(INT_MAX));
}

TEST(ScrollScale, ScalesRangesBeyondTheBar) {
    struct Case {
        const char* name;
        std::uint64_t maximum;
    };
    const Case cases[] = {
        {"one past INT_MAX", std::uint64_t{INT_MAX} + 1},
        {"a 64 GiB disk", (std::uint64_t{64} << 30) / 16},
        {"the whole address space", HIGHEST / 16},
        {"all ones", HIGHEST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScrollScale scale(c.maximum);
        EXPECT_GT(scale.unitsPerStep(), 1u);
        EXPECT_GT(scale.barMaximum(), 0);
        EXPECT_LE(scale.barMaximum(), INT_MAX);
        EXPECT_EQ(scale.toBar(0), 0);
        EXPECT_EQ(scale.toBar(c.maximum), scale.barMaximum());
        // The end is a case of its own: counting whole steps could fall short of the maximum, and
        // the last rows could not be reached by dragging.
        EXPECT_EQ(scale.fromBar(scale.barMaximum()), c.maximum) << "the bar's end is the very end";
        // Positions in between map monotonically and come back rounded down to a step.
        const std::uint64_t middle = c.maximum / 2;
        const int bar = scale.toBar(middle);
        EXPECT_LT(bar, scale.barMaximum());
        EXPECT_LE(scale.fromBar(bar), middle);
        // Together with the check above: the way back loses less than one step and does not
        // overshoot.
        EXPECT_GT(scale.fromBar(bar) + scale.unitsPerStep(), middle);
        EXPECT_LE(scale.toBar(middle - 1), bar);
    }
}

// With a maximum of 0 the bar has the single position 0, and a position past it is held there.
TEST(ScrollScale, EmptyRange) {
    const ScrollScale scale(0);
    EXPECT_EQ(scale.barMaximum(), 0);
    EXPECT_EQ(scale.toBar(5), 0);
    EXPECT_EQ(scale.fromBar(0), 0u);
}

} // namespace
} // namespace tav
