#include "window/qt/static_controls.h"

#include "window/qt/gradient.h"

#include <QMouseEvent>
#include <QPainter>

namespace tav {

GradientLabel::GradientLabel(const QString& name, const QString& text, QWidget* parent)
    : QWidget(parent), text_(text) {
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientLabel::setText(const QString& text) {
    if (text != text_) {
        text_ = text;
        update();
    }
}

void GradientLabel::setHighlightedText(bool highlighted) {
    if (highlighted != highlightedText_) {
        highlightedText_ = highlighted;
        update();
    }
}

QColor GradientLabel::textColor() const {
    const QPalette& colors = palette();
    if (highlightedText_) {
        return colors.color(QPalette::HighlightedText);
    }
    // The highlight colour over a gradient from the highlight to a dark
    // button face would be blue on blue: a dark palette's button text then.
    return colors.color(QPalette::Button).lightness() < 128 ? colors.color(QPalette::ButtonText)
                                                            : colors.color(QPalette::Highlight);
}

void GradientLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();
    // Gradient A: highlight at the top, button face at the bottom; where it
    // cannot be drawn, the plain highlight colour.
    if (!fillGradient(painter, rect(), colors.color(QPalette::Button), colors.color(QPalette::Highlight),
                      true, colors)) {
        painter.fillRect(rect(), colors.color(QPalette::Highlight));
    }
    painter.setPen(textColor());
    // A text too long for the field loses its middle, where a path or a
    // mapping name is least telling, rather than its end. The contents
    // margins keep room for what stands over the field (the typing mode).
    const QRect room = contentsRect();
    const QString shown = painter.fontMetrics().elidedText(text_, Qt::ElideMiddle, room.width());
    painter.drawText(room, Qt::AlignCenter, shown);
}

void GradientLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

SeparatorLine::SeparatorLine(const QString& name, QWidget* parent, QColor solidColor)
    : QWidget(parent), solidColor_(solidColor) {
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SeparatorLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (solidColor_.isValid()) {
        painter.fillRect(rect(), solidColor_);
        return;
    }
    const QPalette& colors = palette();
    // Gradient B: button face at the top, highlight at the bottom.
    if (!fillGradient(painter, rect(), colors.color(QPalette::Highlight), colors.color(QPalette::Button),
                      true, colors)) {
        painter.fillRect(rect(), colors.color(QPalette::Button));
    }
}

} // namespace tav
