#pragma once
// The main window's static controls: the pane titles and the status fields
// (centred text on gradient A, reporting clicks as commands) and the thin
// separator lines (gradient B, or the accent colour for the line under the
// titles). Each is named for the control it is.

#include <QColor>
#include <QString>
#include <QWidget>

namespace tav {

// A centred text on the highlight-to-button-face gradient; a click is
// reported for the window to run the control's command.
class GradientLabel : public QWidget {
    Q_OBJECT
public:
    GradientLabel(const QString& name, const QString& text, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const { return text_; }
    void setText(const QString& text);
    // Highlighted text (light) or highlight (the accent) colour for the text;
    // over a dark button face the button text in place of the highlight.
    void setHighlightedText(bool highlighted);
    [[nodiscard]] bool highlightedText() const { return highlightedText_; }
    [[nodiscard]] QColor textColor() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString text_;
    bool highlightedText_ = true;
};

// A separator line: gradient B (button face to highlight, top to bottom),
// or one plain colour when given.
class SeparatorLine : public QWidget {
    Q_OBJECT
public:
    explicit SeparatorLine(const QString& name, QWidget* parent = nullptr, QColor solidColor = QColor());

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor solidColor_;
};

} // namespace tav
