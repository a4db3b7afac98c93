#pragma once
// Where every control of the main window goes, from the client size and the
// thicknesses measured on the created controls. Pure arithmetic: the window
// applies the rectangles; nothing here knows a widget.

#include "core/rect.h"

namespace tav {

// Thicknesses read from the controls once they exist; the layout never
// changes them.
struct MainThicknesses {
    int lineHeight = 0;  // h: the accent line under the titles (1014)
    int titleHeight = 0; // t: a pane title (1001)
    int lineWidth = 0;   // v: the vertical line left of a pane (1012)
    int fieldHeight = 0; // f: a status field (1003)
    int inputHeight = 0; // b: the input box (1018)
};

struct MainLayout {
    Rect topLineLeft;   // 1010
    Rect topLineRight;  // 1011
    Rect upperTitle;    // 1001
    Rect lowerTitle;    // 1002
    Rect primaryLine;   // 1012, left of the primary pane
    Rect accentLine;    // 1014, under the titles
    Rect primaryPane;   // whichever pane window is primary
    Rect statusLine;    // 1016, above the status row
    Rect positionField; // 1003
    Rect valueField;    // 1005, the middle half
    Rect sizeField;     // 1004
    Rect secondaryLine; // 1013, left of the secondary pane
    Rect secondaryPane;
    Rect inputLine; // 1015, above the input box
    Rect inputBox;  // 1018
    bool inputVisible = false;
};

// viewMode 1 gives the primary pane all the height above the status row;
// every other value (0, or anything a hand-edited settings file holds) puts
// the status row in the middle of the client height. A client too small for
// the thicknesses yields zero heights rather than negative ones.
//
// The position field takes a quarter of the width; positionWidth, when
// larger, is the room its text needs (a process's mapping name beside the
// address), which it takes from the value field, up to half the width.
[[nodiscard]] MainLayout layoutMainRectangles(int width, int height, const MainThicknesses& thickness,
                                              bool showInput, int viewMode, int positionWidth = 0);

} // namespace tav
