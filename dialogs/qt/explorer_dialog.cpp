/*
 * Builds the frame of a chooser window: a list, a thin line, a combo box and a row of buttons. No
 * layout manages them; each resize runs placeControls(), which computes the geometry and hands the
 * usable width to placeColumns(). A row activated in the list goes to activateRow(), while F5 and
 * the refresh request event both end in fill(). ListFillGuard holds back the list's painting and
 * shows the wait cursor for as long as it lives.
 */
#include "dialogs/qt/explorer_dialog.h"

#include "dialogs/qt/explorer_list.h"
#include "settings/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace tav {

namespace {

constexpr int LINE_HEIGHT = 2;
// The window is 160 x 165 dialog units, scaled up for a desktop screen: a
// list that shows about eighty characters across and some twenty rows.
constexpr double DIALOG_WIDTH_UNITS = 160 * 2.0;
constexpr double DIALOG_HEIGHT_UNITS = 165 * 1.5;

bool isPlainKey(const QKeyEvent& event) {
    // Enter on the number pad arrives with KeypadModifier, so that one is let through.
    return event.modifiers() == Qt::NoModifier || event.modifiers() == Qt::KeypadModifier;
}

} // namespace

ExplorerDialog::ExplorerDialog(const Settings& settings, const ChooserPictures& pictures, QWidget* parent)
    : QDialog(parent), pictures_(completedChooserPictures(pictures)) {
    setWindowTitle(QStringLiteral("Explorer"));

    list_ = new ExplorerList(this);
    list_->setGridShown(settings.showGrid != 0);
    list_->setGradientDrawn(settings.drawGradient != 0);
    list_->setIconSize(QSize(pictures_.iconSize, pictures_.iconSize));
    connect(list_, &ExplorerList::rowActivated, this, [this](int row) { activateRow(row); });

    // The line between list and box is drawn in the button-face colour.
    line_ = new QWidget(this);
    // A plain child widget paints no background by itself, and the palette set below would not
    // show.
    line_->setAutoFillBackground(true);
    QPalette linePalette = line_->palette();
    linePalette.setColor(QPalette::Window, linePalette.color(QPalette::Button));
    line_->setPalette(linePalette);

    box_ = new QComboBox(this);
    box_->setFrame(false);

    buttons_ = new QDialogButtonBox(this);
    cancelButton_ = buttons_->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    okButton_ = buttons_->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const QFontMetrics metrics(font());
    // A horizontal unit is a quarter of the average character width, a vertical one an eighth of
    // the font height. With 8 and 16 pixels this gives 320 * 8 / 4 = 640 by 247.5 * 16 / 8 = 495.
    QSize size(static_cast<int>(DIALOG_WIDTH_UNITS * metrics.averageCharWidth() / 4),
               static_cast<int>(DIALOG_HEIGHT_UNITS * metrics.height() / 8));
    if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableSize());
    }
    resize(size);
    list_->setFocus();
}

QEvent::Type ExplorerDialog::refreshRequestType() {
    // Each registration returns a new number, so it is kept in a static; otherwise posted events
    // would not match the test in event().
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
}

void ExplorerDialog::refresh() {
    fill();
}

QPushButton* ExplorerDialog::addButton(const QString& text) {
    // With ResetRole a click neither accepts nor rejects the dialog, so the caller connects the
    // button itself.
    QPushButton* button = buttons_->addButton(text, QDialogButtonBox::ResetRole);
    // Enter in the list is the list's; the chooser's own button takes no default.
    button->setAutoDefault(false);
    return button;
}

void ExplorerDialog::setOkVisible(bool visible) {
    okButton_->setVisible(visible);
}

void ExplorerDialog::placeControls() {
    const int width = this->width();
    const int height = this->height();
    int margin = style()->pixelMetric(QStyle::PM_LayoutBottomMargin, nullptr, this);
    // A style may answer with a negative value when it has no single margin to give.
    if (margin < 0) {
        margin = 6;
    }
    const int buttonsHeight = buttons_->sizeHint().height();
    buttons_->setGeometry(margin, height - margin - buttonsHeight, std::max(0, width - 2 * margin),
                          buttonsHeight);

    // The list takes what is left. At height 495 with margin 9, buttons 30 and box 25, the content
    // is 447 and the list 420 high. The clamps keep a tiny window from giving negative sizes.
    const int contentHeight = std::max(0, height - buttonsHeight - 2 * margin);
    const int boxHeight = box_->sizeHint().height();
    const int listHeight = std::max(0, contentHeight - LINE_HEIGHT - boxHeight);
    list_->setGeometry(0, 0, width, listHeight);
    line_->setGeometry(0, listHeight, width, LINE_HEIGHT);
    box_->setGeometry(0, listHeight + LINE_HEIGHT, width, boxHeight);

    const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    // The scroll bar's width is set aside even while it is hidden, so its appearance does not
    // cover the last column.
    placeColumns(std::max(0, width - scrollBarWidth));
}

bool ExplorerDialog::event(QEvent* event) {
    if (event->type() == refreshRequestType()) {
        refresh();
        return true;
    }
    return QDialog::event(event);
}

void ExplorerDialog::keyPressEvent(QKeyEvent* event) {
    // Taken before QDialog sees the key, because its own handling would click the default button.
    if (isPlainKey(*event) && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        enterPressed();
        return;
    }
    if (isPlainKey(*event) && event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExplorerDialog::enterPressed() {
    // OK, whether or not the OK button is shown at the moment.
    accept();
}

void ExplorerDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

// The earlier state is remembered so that an inner guard does not switch painting back on while an
// outer one still holds it.
ListFillGuard::ListFillGuard(QWidget* list) : list_(list), updatesWereEnabled_(list->updatesEnabled()) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    list_->setUpdatesEnabled(false);
}

ListFillGuard::~ListFillGuard() {
    list_->setUpdatesEnabled(updatesWereEnabled_);
    // Override cursors form a stack, so each guard must remove exactly the one it set.
    QApplication::restoreOverrideCursor();
}

} // namespace tav
