#pragma once
// A rectangle in pixels: a character cell of a pane, a control of the main
// window. A plain value: nothing here clips it or keeps its size positive;
// whoever makes one says what its edges mean.

namespace tav {

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace tav
