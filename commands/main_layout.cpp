#include "commands/main_layout.h"

#include <algorithm>

namespace tav {

namespace {

Rect rect(int x, int y, int width, int height) {
    return Rect{x, y, std::max(width, 0), std::max(height, 0)};
}

} // namespace

MainLayout layoutMainRectangles(int width, int height, const MainThicknesses& thickness, bool showInput,
                                int viewMode, int positionWidth) {
    const int h = thickness.lineHeight;
    const int t = thickness.titleHeight;
    const int v = thickness.lineWidth;
    const int f = thickness.fieldHeight;
    const int b = thickness.inputHeight;
    const int half = width / 2;
    const int quarter = width / 4;

    // A: the bottom of everything above the input line; D: the top of the status row.
    const int inputTop = showInput ? height - (h + b) : height;
    const int statusTop = viewMode == 1 ? inputTop - f : height / 2;

    MainLayout layout;
    layout.topLineLeft = rect(0, 0, half, h);
    layout.topLineRight = rect(half, 0, width - half, h);
    layout.upperTitle = rect(0, h, half, t);
    layout.lowerTitle = rect(half, h, width - half, t);
    layout.primaryLine = rect(0, h + t, v, statusTop - h - t);
    layout.accentLine = rect(v, h + t, width - v, h);
    // Two pixels taller than the room between the accent and status lines, so
    // the pane reaches under the top of the status line.
    layout.primaryPane = rect(v, 2 * h + t, width - v, statusTop - 3 * h - t + 2);
    layout.statusLine = rect(v, statusTop - h, width - v, h);
    const int positionRight = std::clamp(positionWidth, quarter, std::max(quarter, half));
    layout.positionField = rect(0, statusTop, positionRight, f);
    layout.valueField = rect(positionRight, statusTop, quarter + half - positionRight, f);
    layout.sizeField = rect(quarter + half, statusTop, width - quarter - half, f);
    layout.secondaryLine = rect(0, statusTop + f, v, height - statusTop - f);
    layout.secondaryPane = rect(v, statusTop + f, width - v, inputTop - statusTop - f);
    layout.inputLine = rect(v, inputTop, width - v, h);
    layout.inputBox = rect(v, inputTop + h, width - v, b);
    layout.inputVisible = showInput;
    return layout;
}

} // namespace tav
