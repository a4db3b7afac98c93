#include "commands/main_layout.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>

namespace tav {

namespace {

// Every place below is worked out by hand from the layout's rules. Across,
// x and width follow from the client width W and the line width v alone:
// the halves W/2 and W - W/2, the quarter W/4. Down, y and height follow
// from the client height H, the line height h, the title height t, the
// field height f and the input box height b, the input box and the view
// mode: A, the top of the input line, is H - h - b with the input box and H
// without; D, the top of the status row, is H/2, or A - f when the primary
// pane takes the height.

// Where a control starts and how long it is, across or down.
struct Span {
    int start;
    int length;
};

struct NamedRect {
    const char* name;
    Rect rect;
};

void expectAcross(std::initializer_list<NamedRect> controls, Span expected) {
    for (const NamedRect& control : controls) {
        SCOPED_TRACE(control.name);
        EXPECT_EQ(control.rect.left, expected.start);
        EXPECT_EQ(control.rect.width, expected.length);
    }
}

void expectDown(std::initializer_list<NamedRect> controls, Span expected) {
    for (const NamedRect& control : controls) {
        SCOPED_TRACE(control.name);
        EXPECT_EQ(control.rect.top, expected.start);
        EXPECT_EQ(control.rect.height, expected.length);
    }
}

TEST(MainLayoutTest, AcrossTheControlsFollowTheClientWidth) {
    struct Case {
        int width;
        int lineWidth;
        Span leftHalf;   // line 1010, title 1001
        Span rightHalf;  // line 1011, title 1002: they take the odd pixel
        Span besideLine; // lines 1014, 1016 and 1015, both panes, the input box
        Span position;
        Span value; // the middle half
        Span size;  // what the quarter and the half leave
    };
    const Case cases[] = {
        {240, 3, {0, 120}, {120, 120}, {3, 237}, {0, 60}, {60, 120}, {180, 60}},
        {243, 3, {0, 121}, {121, 122}, {3, 240}, {0, 60}, {60, 121}, {181, 62}},
        {640, 5, {0, 320}, {320, 320}, {5, 635}, {0, 160}, {160, 320}, {480, 160}},
        {501, 5, {0, 250}, {250, 251}, {5, 496}, {0, 125}, {125, 250}, {375, 126}},
        // Narrower than the line: widths stop at zero.
        {2, 3, {0, 1}, {1, 1}, {3, 0}, {0, 0}, {0, 1}, {1, 1}},
    };
    for (const Case& c : cases) {
        for (const int viewMode : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << "W " << c.width << ", v " << c.lineWidth << ", view mode " << viewMode);
            const MainThicknesses thickness{3, 16, c.lineWidth, 15, 20};
            const MainLayout layout = layoutMainRectangles(c.width, 260, thickness, true, viewMode);
            expectAcross({{"line 1010", layout.topLineLeft}, {"title 1001", layout.upperTitle}}, c.leftHalf);
            expectAcross({{"line 1011", layout.topLineRight}, {"title 1002", layout.lowerTitle}},
                         c.rightHalf);
            expectAcross({{"line 1012", layout.primaryLine}, {"line 1013", layout.secondaryLine}},
                         {0, c.lineWidth});
            expectAcross({{"line 1014", layout.accentLine},
                          {"primary pane", layout.primaryPane},
                          {"line 1016", layout.statusLine},
                          {"secondary pane", layout.secondaryPane},
                          {"line 1015", layout.inputLine},
                          {"input box", layout.inputBox}},
                         c.besideLine);
            expectAcross({{"position field", layout.positionField}}, c.position);
            expectAcross({{"value field", layout.valueField}}, c.value);
            expectAcross({{"size field", layout.sizeField}}, c.size);
        }
    }
}

TEST(MainLayoutTest, ALongPositionTextTakesRoomFromTheValueFieldUpToHalfTheWidth) {
    // W 640: the quarter is 160, the half 320, and the value field ends at 480.
    struct Case {
        const char* name;
        int positionWidth;
        Span position;
        Span value;
    };
    const Case cases[] = {
        {"no wish: the quarter", 0, {0, 160}, {160, 320}},
        {"less than the quarter", 90, {0, 160}, {160, 320}},
        {"a mapping name's room", 250, {0, 250}, {250, 230}},
        {"exactly half", 320, {0, 320}, {320, 160}},
        {"more than half: half", 900, {0, 320}, {320, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MainLayout layout =
            layoutMainRectangles(640, 260, {3, 16, 5, 15, 20}, true, 0, c.positionWidth);
        expectAcross({{"position field", layout.positionField}}, c.position);
        expectAcross({{"value field", layout.valueField}}, c.value);
        expectAcross({{"size field", layout.sizeField}}, {480, 160});
    }
}

// The thicknesses with the places down that they alone decide.
struct Thickness {
    MainThicknesses given;
    Span topLine;    // lines 1010 and 1011
    Span title;      // titles 1001 and 1002
    Span accentLine; // line 1014, under the titles
};

// h 3, t 16, v 3, f 15, b 20: a small window.
constexpr Thickness small{{3, 16, 3, 15, 20}, {0, 3}, {3, 16}, {19, 3}};
// h 4, t 21, v 5, f 19, b 26: what the window measures with Liberation Sans
// at 16 pixels; a line 4 high and 5 wide shows a mix-up of h and v.
constexpr Thickness larger{{4, 21, 5, 19, 26}, {0, 4}, {4, 21}, {25, 4}};

struct DownCase {
    int height;
    int showInput;
    int viewMode;
    Span primaryLine; // line 1012, down to the status row
    Span primaryPane; // 2 pixels taller than the room above line 1016, so it reaches under it
    Span statusLine;  // line 1016
    Span statusRow;   // the three fields
    Span secondaryLine;
    Span secondaryPane;
    Span inputLine; // line 1015, under the client while hidden
    Span inputBox;
};

const DownCase smallCases[] = {
    // H 260: A 237, D 130; D 222 when the primary pane takes the height.
    {260, 1, 0, {19, 111}, {22, 107}, {127, 3}, {130, 15}, {145, 115}, {145, 92}, {237, 3}, {240, 20}},
    {260, 1, 1, {19, 203}, {22, 199}, {219, 3}, {222, 15}, {237, 23}, {237, 0}, {237, 3}, {240, 20}},
    // Hidden input: A 260, D 130; D 245 when the primary pane takes the height.
    {260, 0, 0, {19, 111}, {22, 107}, {127, 3}, {130, 15}, {145, 115}, {145, 115}, {260, 3}, {263, 20}},
    {260, 0, 1, {19, 226}, {22, 222}, {242, 3}, {245, 15}, {260, 0}, {260, 0}, {260, 3}, {263, 20}},
    // H 261: A 238, D 130, H/2 truncated.
    {261, 1, 0, {19, 111}, {22, 107}, {127, 3}, {130, 15}, {145, 116}, {145, 93}, {238, 3}, {241, 20}},
    // H 10, too low for the thicknesses: A -13, D -28; places go negative,
    // heights stop at zero.
    {10, 1, 1, {19, 0}, {22, 0}, {-31, 3}, {-28, 15}, {-13, 23}, {-13, 0}, {-13, 3}, {-10, 20}},
    // Only a hand-edited settings file holds another view mode: the panes
    // share the height as in view mode 0.
    {260, 1, 2, {19, 111}, {22, 107}, {127, 3}, {130, 15}, {145, 115}, {145, 92}, {237, 3}, {240, 20}},
    {260, 1, -1, {19, 111}, {22, 107}, {127, 3}, {130, 15}, {145, 115}, {145, 92}, {237, 3}, {240, 20}},
    {260, 1, 7, {19, 111}, {22, 107}, {127, 3}, {130, 15}, {145, 115}, {145, 92}, {237, 3}, {240, 20}},
};

const DownCase largerCases[] = {
    // H 400: A 370, D 200; D 351 when the primary pane takes the height.
    {400, 1, 0, {25, 175}, {29, 169}, {196, 4}, {200, 19}, {219, 181}, {219, 151}, {370, 4}, {374, 26}},
    {400, 1, 1, {25, 326}, {29, 320}, {347, 4}, {351, 19}, {370, 30}, {370, 0}, {370, 4}, {374, 26}},
};

// Which control stands in which span of a case.
struct DownPlace {
    const char* name;
    Rect MainLayout::*control;
    Span DownCase::*span;
};

constexpr DownPlace downPlaces[] = {
    {"line 1012", &MainLayout::primaryLine, &DownCase::primaryLine},
    {"primary pane", &MainLayout::primaryPane, &DownCase::primaryPane},
    {"line 1016", &MainLayout::statusLine, &DownCase::statusLine},
    {"position field", &MainLayout::positionField, &DownCase::statusRow},
    {"value field", &MainLayout::valueField, &DownCase::statusRow},
    {"size field", &MainLayout::sizeField, &DownCase::statusRow},
    {"line 1013", &MainLayout::secondaryLine, &DownCase::secondaryLine},
    {"secondary pane", &MainLayout::secondaryPane, &DownCase::secondaryPane},
    {"line 1015", &MainLayout::inputLine, &DownCase::inputLine},
    {"input box", &MainLayout::inputBox, &DownCase::inputBox},
};

TEST(MainLayoutTest, DownTheControlsFollowTheHeightTheViewModeAndTheInputBox) {
    struct Group {
        const Thickness& thickness;
        std::span<const DownCase> cases;
    };
    for (const Group& group : {Group{small, smallCases}, Group{larger, largerCases}}) {
        const Thickness& thickness = group.thickness;
        for (const DownCase& c : group.cases) {
            SCOPED_TRACE(testing::Message() << "h " << thickness.given.lineHeight << ", H " << c.height
                                            << ", input " << c.showInput << ", view mode " << c.viewMode);
            const MainLayout layout =
                layoutMainRectangles(240, c.height, thickness.given, c.showInput != 0, c.viewMode);
            expectDown({{"line 1010", layout.topLineLeft}, {"line 1011", layout.topLineRight}},
                       thickness.topLine);
            expectDown({{"title 1001", layout.upperTitle}, {"title 1002", layout.lowerTitle}},
                       thickness.title);
            expectDown({{"line 1014", layout.accentLine}}, thickness.accentLine);
            for (const DownPlace& place : downPlaces) {
                expectDown({{place.name, layout.*place.control}}, c.*place.span);
            }
            EXPECT_EQ(layout.inputVisible, c.showInput != 0);
        }
    }
}

} // namespace
} // namespace tav
