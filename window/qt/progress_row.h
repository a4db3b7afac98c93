#pragma once
// The row that stands over the three status fields while long work shows
// its progress: the progress text on the fields' gradient and a Cancel
// button at its right end. Hidden while no work shows progress.

#include <QString>
#include <QWidget>

class QToolButton;

namespace tav {

class GradientLabel;

class ProgressRow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRow(QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString& text);
    [[nodiscard]] QToolButton* cancelButton() const { return cancelButton_; }

signals:
    void cancelClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    GradientLabel* label_ = nullptr;
    QToolButton* cancelButton_ = nullptr;
};

} // namespace tav
