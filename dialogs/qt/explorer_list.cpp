/*
 * Shows a flat list of rows as a tree widget and turns a click or the Space key into one
 * rowActivated signal that carries the row's index. The list decides nothing about a row; showRows
 * replaces the contents, and whoever receives the signal looks the index up in the rows it passed
 * in last. Painting goes in layers: paintEvent lays the gradient under the rows, the base class
 * draws them, and drawRow adds the grid lines on top.
 */
#include "dialogs/qt/explorer_list.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tav {

namespace {

// How far the gradient's lower end moves from the base colour toward the
// highlight colour: enough to see, little enough to keep the text readable.
constexpr float GRADIENT_STRENGTH = 0.3F;

// Mixes each colour channel linearly and leaves the result opaque. With share 0.3, a channel going
// from 0.2 to 0.8 becomes 0.2 + 0.6 * 0.3 = 0.38.
QColor blend(const QColor& from, const QColor& to, float share) {
    auto mix = [share](float a, float b) { return a + (b - a) * share; };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()));
}

} // namespace

ExplorerList::ExplorerList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setFrameShape(QFrame::NoFrame);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    // Rows must stay in the order showRows got them, since rowActivated reports the position in
    // the view as the index into those rows.
    setSortingEnabled(false);
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            emit rowActivated(index.row());
        }
    });
}

void ExplorerList::setGridShown(bool shown) {
    gridShown_ = shown;
    viewport()->update();
}

void ExplorerList::setGradientDrawn(bool drawn) {
    gradientDrawn_ = drawn;
    // The gradient replaces the plain base colour the viewport fills itself with.
    viewport()->setAutoFillBackground(!drawn);
    viewport()->update();
}

void ExplorerList::showRows(const std::vector<ListRow>& rows, const ChooserPictures& pictures) {
    clear();
    // Neither the widget's columns nor the row's texts may be overrun, so the smaller count wins.
    // A list set to one column shows just the first text.
    const int shownColumns = std::min(columnCount(), static_cast<int>(ListRow{}.columns.size()));
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const ListRow& row : rows) {
        auto* item = new QTreeWidgetItem;
        for (int column = 0; column < shownColumns; ++column) {
            item->setText(column, QString::fromStdString(row.columns[static_cast<std::size_t>(column)]));
            if (column > 0) {
                item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
            }
            if (!row.detail.empty()) {
                item->setToolTip(column, QString::fromStdString(row.detail));
            }
        }
        item->setIcon(0, chooserPicture(pictures, row.image));
        item->setData(0, Qt::UserRole, static_cast<int>(row.kind));
        items.append(item);
    }
    // The tree takes ownership of the items here, and the next clear() deletes them.
    addTopLevelItems(items);
    scrollToTop();
}

QColor ExplorerList::gridColor() const {
    return palette().color(QPalette::Mid);
}

void ExplorerList::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    // The row is painted first, or its background would cover the lines.
    QTreeWidget::drawRow(painter, option, index);
    if (!gridShown_) {
        return;
    }
    painter->save();
    painter->setPen(gridColor());
    const QRect& rect = option.rect;
    painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    for (int column = 0; column < header()->count(); ++column) {
        // The last pixel inside the section: one starting at 0 and 100 wide gets its line at x =
        // 99. Viewport positions keep the lines in step with horizontal scrolling.
        const int right = header()->sectionViewportPosition(column) + header()->sectionSize(column) - 1;
        painter->drawLine(right, rect.top(), right, rect.bottom());
    }
    painter->restore();
}

void ExplorerList::paintEvent(QPaintEvent* event) {
    if (gradientDrawn_) {
        QPainter painter(viewport());
        const QColor top = palette().color(QPalette::Base);
        // Spans the whole viewport, not the exposed part, so that partial repaints match what is
        // already on screen.
        QLinearGradient gradient(0, 0, 0, viewport()->height());
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, blend(top, palette().color(QPalette::Highlight), GRADIENT_STRENGTH));
        painter.fillRect(event->rect(), gradient);
    }
    QTreeWidget::paintEvent(event);
}

void ExplorerList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click has activated the row already and may have refilled
    // the list; the second click must not activate whatever row stands under
    // the pointer now, so a double click counts as one tap.
    event->accept();
}

void ExplorerList::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad arrives with KeypadModifier set, so it has to count as plain too.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && event->key() == Qt::Key_Space) {
        if (currentIndex().isValid()) {
            emit rowActivated(currentIndex().row());
        }
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // An ignored key event travels on to the parent widget, which is how the dialog gets to
        // see Enter.
        event->ignore();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace tav
