/*
 * Checks layoutMainRectangles, which turns a client size, the control thicknesses, the input box's
 * visibility and the view mode into the rectangles of the main window. The expected numbers are
 * worked out by hand for a client of 240 by 260 or close to it. The status row is the pivot: its
 * top is fixed first by the view mode, and the panes above and below follow from it.
 */
#include "shell/main_layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tav {

// GoogleTest finds this printer through the namespace of Rect, so it has to stay in tav and
// outside the unnamed namespace.
void PrintTo(const Rect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ")";
}

namespace {

// The thicknesses of a small window: h 3, t 16, v 3, f 15, b 20.
constexpr MainThicknesses smallThicknesses{3, 16, 3, 15, 20};

// The status row starts at half the height, 260 / 2 = 130. The primary pane runs from 22 (3 + 16 +
// 3) with height 130 - 9 - 16 + 2 = 107, which lets it reach two pixels into the status line at
// 127. The secondary pane gets what is left above the input line: 237 - 145 = 92.
TEST(MainLayoutTest, SharedHeightWithInputPlacesEveryControl) {
    const MainLayout layout = layoutMainRectangles(240, 260, smallThicknesses, true, 0);
    struct Case {
        const char* name;
        Rect actual;
        Rect expected;
    };
    const Case cases[] = {
        {"line 1010", layout.topLineLeft, {0, 0, 120, 3}},
        {"line 1011", layout.topLineRight, {120, 0, 120, 3}},
        {"title 1001", layout.upperTitle, {0, 3, 120, 16}},
        {"title 1002", layout.lowerTitle, {120, 3, 120, 16}},
        {"line 1012", layout.primaryLine, {0, 19, 3, 111}},
        {"line 1014", layout.accentLine, {3, 19, 237, 3}},
        {"primary pane", layout.primaryPane, {3, 22, 237, 107}},
        {"line 1016", layout.statusLine, {3, 127, 237, 3}},
        {"position field", layout.positionField, {0, 130, 60, 15}},
        {"value field", layout.valueField, {60, 130, 120, 15}},
        {"size field", layout.sizeField, {180, 130, 60, 15}},
        {"line 1013", layout.secondaryLine, {0, 145, 3, 115}},
        {"secondary pane", layout.secondaryPane, {3, 145, 237, 92}},
        {"line 1015", layout.inputLine, {3, 237, 237, 3}},
        {"input box", layout.inputBox, {3, 240, 237, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
    EXPECT_TRUE(layout.inputVisible);
}

// The status row moves down onto the input area: 260 - 20 - 3 - 15 = 222. The secondary pane keeps
// a place at 237 but has no height.
TEST(MainLayoutTest, PrimaryPaneTakesTheHeightInViewModeOne) {
    const MainLayout layout = layoutMainRectangles(240, 260, smallThicknesses, true, 1);
    EXPECT_EQ(layout.primaryPane, (Rect{3, 22, 237, 199}));
    EXPECT_EQ(layout.statusLine, (Rect{3, 219, 237, 3}));
    EXPECT_EQ(layout.positionField, (Rect{0, 222, 60, 15}));
    EXPECT_EQ(layout.valueField.top, 222);
    EXPECT_EQ(layout.sizeField.top, 222);
    EXPECT_EQ(layout.secondaryPane, (Rect{3, 237, 237, 0}));
    EXPECT_EQ(layout.inputBox, (Rect{3, 240, 237, 20}));
}

TEST(MainLayoutTest, HiddenInputGivesItsRoomToTheSecondaryPane) {
    const MainLayout layout = layoutMainRectangles(240, 260, smallThicknesses, false, 0);
    EXPECT_EQ(layout.positionField.top, 130);
    // Without the input box and its line the pane reaches the bottom: 260 - 145 = 115.
    EXPECT_EQ(layout.secondaryPane, (Rect{3, 145, 237, 115}));
    EXPECT_FALSE(layout.inputVisible);
}

TEST(MainLayoutTest, HiddenInputInViewModeOneKeepsTheStatusRowAtTheBottom) {
    const MainLayout layout = layoutMainRectangles(240, 260, smallThicknesses, false, 1);
    // With no input area below it, the row sits at 260 - 15 = 245.
    EXPECT_EQ(layout.positionField, (Rect{0, 245, 60, 15}));
    EXPECT_EQ(layout.secondaryPane.height, 0);
    EXPECT_EQ(layout.primaryPane.height, 245 - 9 - 16 + 2);
}

TEST(MainLayoutTest, ViewModesOtherThanOneShareTheHeight) {
    for (int viewMode : {0, 2, -1, 7}) {
        SCOPED_TRACE(viewMode);
        EXPECT_EQ(layoutMainRectangles(240, 260, smallThicknesses, true, viewMode).positionField.top, 130);
    }
}

// 243 / 2 gives 121 and 243 / 4 gives 60. The last control in a row takes the rest, 243 - 121 =
// 122 and 243 - 181 = 62, so no column stays uncovered.
TEST(MainLayoutTest, OddWidthsGiveTheRemainderToTheRightHandControls) {
    const MainLayout layout = layoutMainRectangles(243, 260, smallThicknesses, true, 0);
    EXPECT_EQ(layout.topLineLeft.width, 121);
    EXPECT_EQ(layout.topLineRight, (Rect{121, 0, 122, 3}));
    EXPECT_EQ(layout.lowerTitle, (Rect{121, 3, 122, 16}));
    EXPECT_EQ(layout.positionField.width, 60);
    EXPECT_EQ(layout.valueField, (Rect{60, 130, 121, 15}));
    EXPECT_EQ(layout.sizeField, (Rect{181, 130, 62, 15}));
}

TEST(MainLayoutTest, TinyClientNeverYieldsNegativeSizes) {
    // The client is narrower than the 3 pixels of the vertical line and lower than the fixed rows
    // together, so plain subtraction would go below zero, for example 2 - 3 for the pane width.
    const MainLayout layout = layoutMainRectangles(2, 10, smallThicknesses, true, 1);
    for (const Rect& r : {layout.primaryLine, layout.primaryPane, layout.secondaryPane, layout.accentLine,
                          layout.secondaryLine, layout.inputBox}) {
        EXPECT_GE(r.width, 0);
        EXPECT_GE(r.height, 0);
    }
}

} // namespace
} // namespace tav
