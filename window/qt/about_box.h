#pragma once
// The About box: the program's name and version and what it is, on the
// window-to-button-face gradient. It closes with its close button or Escape.

#include <QDialog>

namespace tav {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tav
