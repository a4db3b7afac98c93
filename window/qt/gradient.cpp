/*
 * Paints a rectangle with a linear blend between two colours along one axis.
 */
#include "window/qt/gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

namespace tav {

bool fillGradient(QPainter& painter, const QRect& rect, const QColor& endColor, QColor startColor,
                  bool vertical, const QPalette& palette) {
    if (rect.isEmpty()) {
        return false;
    }
    if (!startColor.isValid()) {
        startColor = palette.color(QPalette::Base);
    }
    // QRect's right() and bottom() are the last pixels inside, so 1 is added: left 10 and width
    // 100 give right() 109, end 110.
    const QPointF end =
        vertical ? QPointF(rect.left(), rect.bottom() + 1) : QPointF(rect.right() + 1, rect.top());
    QLinearGradient gradient(QPointF(rect.topLeft()), end);
    gradient.setColorAt(0, startColor);
    gradient.setColorAt(1, endColor);
    painter.fillRect(rect, gradient);
    return true;
}

} // namespace tav
