#include "window/qt/about_box.h"

#include "window/qt/gradient.h"
#include "source/version.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QtGlobal>

namespace tav {

namespace {

QLineEdit* centredLine(const QString& name, const QString& text, QWidget* parent) {
    auto* line = new QLineEdit(text, parent);
    line->setObjectName(name);
    line->setAlignment(Qt::AlignCenter);
    // The lines only show text: nothing typed there would be used.
    line->setReadOnly(true);
    return line;
}

} // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(centredLine(QStringLiteral("name"),
                                  QStringLiteral("Tav %1").arg(QLatin1String(PROGRAM_VERSION)), this));
    layout->addWidget(centredLine(QStringLiteral("description"),
                                  QStringLiteral("Hex editor and process memory patcher"), this));
    // There is no web address to show; the line names the toolkit instead.
    auto* footer = new QLabel(QStringLiteral("Built with Qt %1").arg(QLatin1String(qVersion())), this);
    footer->setAlignment(Qt::AlignCenter);
    QPalette footerColors = footer->palette();
    footerColors.setColor(QPalette::WindowText, footerColors.color(QPalette::Highlight));
    footer->setPalette(footerColors);
    layout->addWidget(footer);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
}

void AboutBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The window colour at the top, button face at the bottom.
    fillGradient(painter, rect(), palette().color(QPalette::Button), QColor(), true, palette());
}

} // namespace tav
