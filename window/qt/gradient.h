#pragma once
// The two-colour fill behind the titles, the status fields, the separator
// lines and the About box.

#include <QColor>
#include <QRect>

class QPainter;
class QPalette;

namespace tav {

// Fills rect from startColor to endColor: top to bottom when vertical, else
// left to right. An invalid startColor stands for the window colour of
// palette. Returns whether anything was drawn (false for an empty rect).
bool fillGradient(QPainter& painter, const QRect& rect, const QColor& endColor, QColor startColor,
                  bool vertical, const QPalette& palette);

} // namespace tav
