#pragma once
// The orientation of the display that shows a window, read and set through
// the X RandR extension. Where Qt runs on no X server (Wayland, the
// offscreen platform), the server has no RandR, or the display cannot turn
// between 0 and 270 degrees, the orientation reads 0, nothing can be
// rotated and a request to rotate changes nothing.

class QWidget;

namespace tav {

// Degrees (0, 90, 180, 270) of the display under the centre of the window
// (the primary display when the centre is on none).
[[nodiscard]] int displayRotationOf(const QWidget& window);
// Whether that display can be set to both 0 and 270 degrees.
[[nodiscard]] bool canRotateDisplayOf(const QWidget& window);
// Turns that display to the given degrees, growing the desktop first when
// the turned display would not fit it. False, with the display and the
// desktop as they were, when the display does not support the rotation or
// the server refuses a step.
bool rotateDisplayOf(const QWidget& window, int degrees);

} // namespace tav
