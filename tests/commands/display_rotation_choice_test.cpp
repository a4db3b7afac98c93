// Turning a display without a window system: rotation bits and degrees,
// the display under a point, and the desktop size a turn needs.

#include "commands/display_rotation_choice.h"

#include <gtest/gtest.h>

#include <string>

namespace tav::test {
namespace {

// Checks the rotation helpers as plain functions of their arguments: bit masks to degrees and
// back, hit-testing a point, turning one display's area, and planning the desktop size around a
// turn. The tests share no state and don't feed one helper's result into the planner, so they can
// run in any order. Tables of named cases drive the larger checks, and SCOPED_TRACE adds the case
// name to a failure, since a failed EXPECT lets the loop go on.
TEST(DisplayRotationChoiceTest, RotationBitsReadAsDegrees) {
    struct Case {
        std::string name;
        std::uint16_t rotation;
        int degrees;
    };
    // Reflection and unknown bits are dropped before the rotation is read, so ROTATION_90 | 0x4000
    // still gives 90. What remains must be exactly one rotation bit; none or two fall back to 0,
    // so a result of 0 doesn't prove that ROTATION_0 was set.
    const Case cases[] = {
        {"normal", ROTATION_0, 0},
        {"left", ROTATION_90, 90},
        {"inverted", ROTATION_180, 180},
        {"right", ROTATION_270, 270},
        {"reflections do not count", ROTATION_270 | REFLECTION_BITS, 270},
        {"reflection only reads as normal", 16, 0},
        {"no bit at all reads as normal", 0, 0},
        {"two rotations at once is no rotation", ROTATION_0 | ROTATION_270, 0},
        {"unknown high bits are ignored", ROTATION_90 | 0x4000, 90},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(degreesOfRotation(entry.rotation), entry.degrees);
    }
}

TEST(DisplayRotationChoiceTest, DegreesGiveTheirBitAndOthersNone) {
    for (const int degrees : {0, 90, 180, 270}) {
        SCOPED_TRACE(degrees);
        const std::optional<std::uint16_t> rotation = rotationOfDegrees(degrees);
        // ASSERT rather than EXPECT, because the next check dereferences the optional.
        ASSERT_TRUE(rotation.has_value());
        EXPECT_EQ(degreesOfRotation(*rotation), degrees);
    }
    // Degrees are matched exactly, with no wrapping around the circle: 450 is not taken as 90, nor
    // -90 as 270.
    for (const int degrees : {-90, 45, 360, 450}) {
        SCOPED_TRACE(degrees);
        EXPECT_FALSE(rotationOfDegrees(degrees).has_value());
    }
}

TEST(DisplayRotationChoiceTest, SupportedRotations) {
    struct Case {
        std::string name;
        std::uint16_t supported;
        int degrees;
        bool expected;
    };
    // Here the mask may hold several rotations at once, and the bit for the asked degrees must be
    // among them. Reflections alone therefore don't support 0, although degreesOfRotation reads
    // the same mask as 0. With 360 even a full mask fails, as no bit stands for it.
    const Case cases[] = {
        {"normal only: 0 is supported", ROTATION_0, 0, true},
        {"normal only: 270 is not", ROTATION_0, 270, false},
        {"all four with reflections: 270", 0x3F, 270, true},
        {"0 and 270: 90 is not", ROTATION_0 | ROTATION_270, 90, false},
        {"reflections alone support nothing", REFLECTION_BITS, 0, false},
        {"a value that is no rotation is never supported", 0x3F, 360, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(supportsDegrees(entry.supported, entry.degrees), entry.expected);
    }
}

TEST(DisplayRotationChoiceTest, DisplayUnderPoint) {
    // An off display listed first, a 1920x1080 display at the origin, a
    // 1280x1024 one to its right, and a clone of the first.
    const std::vector<DisplayArea> areas{
        {0, 0, 0, 0},
        {0, 0, 1920, 1080},
        {1920, 0, 1280, 1024},
        {0, 0, 1920, 1080},
    };
    struct Case {
        std::string name;
        std::int64_t x;
        std::int64_t y;
        std::optional<std::size_t> expected;
    };
    // Left and top edges are inside, right and bottom edges outside: the second display covers x
    // from 1920 to 3199 and y from 0 to 1023, so (2000, 1050) hits nothing. The lowest matching
    // index wins, which is why the clone at index 3 is never the answer, and the area of zero size
    // contains not even its own corner.
    const Case cases[] = {
        {"the origin belongs to the first display that is on", 0, 0, 1},
        {"last column of the left display", 1919, 500, 1},
        {"the shared edge belongs to the right display", 1920, 500, 2},
        {"below the shorter right display", 2000, 1050, std::nullopt},
        {"left of the desktop", -1, 10, std::nullopt},
        {"past the right edge", 3200, 10, std::nullopt},
        {"bottom edge of the left display is outside", 10, 1080, std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(areaUnderPoint(areas, entry.x, entry.y), entry.expected);
    }
    // An empty list gives no index, which must stay distinct from index 0.
    EXPECT_EQ(areaUnderPoint({}, 0, 0), std::nullopt);
}

TEST(DisplayRotationChoiceTest, QuarterTurnsSwapTheSides) {
    // The origin is not zero, so the checks below can show that a turn keeps the top left corner
    // in place.
    const DisplayArea area{100, 50, 1920, 1080};
    struct Case {
        std::string name;
        int from;
        int to;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The area is given as it stands at the old rotation, so only the difference between the two
    // angles matters. From 90 to 270 is a half turn and keeps 1920x1080, though both are sideways
    // positions.
    const Case cases[] = {
        {"0 to 270", 0, 270, 1080, 1920},   {"270 back to 0", 270, 0, 1080, 1920},
        {"90 to 270", 90, 270, 1920, 1080}, {"0 to 180", 0, 180, 1920, 1080},
        {"unchanged", 0, 0, 1920, 1080},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const DisplayArea turned = rotatedArea(area, entry.from, entry.to);
        EXPECT_EQ(turned.x, 100);
        EXPECT_EQ(turned.y, 50);
        EXPECT_EQ(turned.width, entry.width);
        EXPECT_EQ(turned.height, entry.height);
    }
}

TEST(DisplayRotationChoiceTest, DesktopGrowsBeforeAndShrinksAfterATurn) {
    // Smaller than every display below, so this minimum never decides a size.
    const ScreenSize noMinimum{8, 8};
    const ScreenSize wideMaximum{8192, 8192};
    struct Case {
        std::string name;
        std::vector<DisplayArea> areas;
        // Index into areas of the display that turns; changedArea takes its place in the new
        // layout while the others stay put.
        std::size_t changed;
        DisplayArea changedArea;
        ScreenSize current;
        ScreenSize minimum;
        ScreenSize maximum;
        std::optional<ScreenResize> expected;
    };
    // The grown size is, per axis, the larger of the current desktop and the new layout: for the
    // first case max(1920, 1080) by max(1080, 1920), so 1920x1920. The final size is the extent of
    // the new layout raised to the minimum, so 1080 becomes 1200 in the minimum case. If the
    // current desktop already holds the layout, all sizes stay as they are. The last case needs a
    // height of 1024 against a maximum of 768 and gets no plan.
    const Case cases[] = {
        {"one landscape display turned upright",
         {{0, 0, 1920, 1080}},
         0,
         {0, 0, 1080, 1920},
         {1920, 1080},
         noMinimum,
         wideMaximum,
         ScreenResize{true, {1920, 1920}, {1080, 1920}}},
        {"and turned back",
         {{0, 0, 1080, 1920}},
         0,
         {0, 0, 1920, 1080},
         {1080, 1920},
         noMinimum,
         wideMaximum,
         ScreenResize{true, {1920, 1920}, {1920, 1080}}},
        {"a desktop already large enough stays as it is",
         {{0, 0, 1920, 1080}},
         0,
         {0, 0, 1080, 1920},
         {3840, 2160},
         noMinimum,
         wideMaximum,
         ScreenResize{false, {3840, 2160}, {3840, 2160}}},
        {"the display to the right keeps the desktop wide",
         {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
         0,
         {0, 0, 1080, 1920},
         {3840, 1080},
         noMinimum,
         wideMaximum,
         ScreenResize{true, {3840, 1920}, {3840, 1920}}},
        {"a display that is off takes no room",
         {{0, 0, 1920, 1080}, {5000, 5000, 0, 0}},
         0,
         {0, 0, 1080, 1920},
         {1920, 1080},
         noMinimum,
         wideMaximum,
         ScreenResize{true, {1920, 1920}, {1080, 1920}}},
        {"the final size keeps the server's minimum",
         {{0, 0, 1920, 1080}},
         0,
         {0, 0, 1080, 1920},
         {1920, 1080},
         {1200, 1200},
         wideMaximum,
         ScreenResize{true, {1920, 1920}, {1200, 1920}}},
        {"growth exactly to the maximum is allowed",
         {{0, 0, 1920, 1080}},
         0,
         {0, 0, 1080, 1920},
         {1920, 1080},
         noMinimum,
         {1920, 1920},
         ScreenResize{true, {1920, 1920}, {1080, 1920}}},
        {"a fixed-size desktop refuses the turn",
         {{0, 0, 1024, 768}},
         0,
         {0, 0, 768, 1024},
         {1024, 768},
         {1, 1},
         {1024, 768},
         std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::optional<ScreenResize> plan = planScreenResize(
            entry.areas, entry.changed, entry.changedArea, entry.current, entry.minimum, entry.maximum);
        // Stops on a mismatch, so that expected is never dereferenced empty below. A refused turn
        // passes here with both sides empty and has no sizes to compare.
        ASSERT_EQ(plan.has_value(), entry.expected.has_value());
        if (plan) {
            EXPECT_EQ(plan->needed, entry.expected->needed);
            EXPECT_EQ(plan->grown, entry.expected->grown);
            EXPECT_EQ(plan->final, entry.expected->final);
        }
    }
}

} // namespace
} // namespace tav::test
