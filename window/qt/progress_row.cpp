/*
 * A text label with a Cancel button at its right, placed by hand on each resize. A click is only
 * passed on as cancelClicked; stopping the work is left to whoever listens.
 */
#include "window/qt/progress_row.h"

#include "window/qt/static_controls.h"

#include <QToolButton>

namespace tav {

ProgressRow::ProgressRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progress"));
    label_ = new GradientLabel(0, QString(), this);
    label_->setObjectName(QStringLiteral("progress text"));
    cancelButton_ = new QToolButton(this);
    cancelButton_->setText(QStringLiteral("Cancel"));
    cancelButton_->setToolTip(QStringLiteral("Stop the running work (Escape)"));
    // A click leaves the keyboard focus where it was.
    cancelButton_->setFocusPolicy(Qt::NoFocus);
    connect(cancelButton_, &QToolButton::clicked, this, &ProgressRow::cancelClicked);
    // Hidden explicitly, so showing the parent doesn't show the row too.
    hide();
}

QString ProgressRow::text() const {
    return label_->text();
}

void ProgressRow::setText(const QString& text) {
    label_->setText(text);
}

void ProgressRow::resizeEvent(QResizeEvent* event) {
    // Capped so the label's width can't go negative: with a hint of 60, a row of 300 splits into
    // 240 and 60, a row of 50 into 0 and 50.
    const int buttonWidth = std::min(width(), cancelButton_->sizeHint().width());
    label_->setGeometry(0, 0, width() - buttonWidth, height());
    cancelButton_->setGeometry(width() - buttonWidth, 0, buttonWidth, height());
    QWidget::resizeEvent(event);
}

} // namespace tav
