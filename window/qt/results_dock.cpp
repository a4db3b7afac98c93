/*
 * Feeds a table from a borrowed match list and buffer, and paints the match within a row's context
 * in colour. ResultsDock::showList hands both pointers to MatchTableModel, whose data() works out
 * cell text when the view asks for it, so a repaint is enough to show changed bytes.
 * ContextDelegate takes the context from the model in six parts and the mark colour from the dock.
 * User actions leave as signals: the dock itself neither selects a match, runs a search nor
 * closes.
 */
#include "window/qt/results_dock.h"

#include "commands/find_all_command.h"
#include "commands/status_text.h"
#include "source/memory_map.h"
#include "window/qt/row_table.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace tav {

namespace {

// The size is passed along, so the text needs no terminating zero and may hold one inside.
QString qtText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Draws a row's context with the match's hex and characters on the mark colour.
class ContextDelegate : public QStyledItemDelegate {
public:
    ContextDelegate(const ResultsDock& dock, QObject* parent) : QStyledItemDelegate(parent), dock_(dock) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QStringList parts = index.data(MatchTableModel::CONTEXT_PARTS_ROLE).toStringList();
        // The model returns an empty list when it has no row to show; such a cell is painted the
        // ordinary way.
        if (parts.size() != 6) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The cell's own background (selected or not) without its text.
        QStyleOptionViewItem cell = option;
        // This fills in the cell's text as well as its look, so the text can be cleared only
        // afterwards; otherwise the style would draw it under the parts.
        initStyleOption(&cell, index);
        cell.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : nullptr;
        if (style != nullptr) {
            style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        }
        painter->save();
        painter->setFont(cell.font);
        const QFontMetrics metrics(cell.font);
        const QRect area = option.rect.adjusted(4, 0, -4, 0);
        // drawText takes the y of the baseline, not of the top. With top 0, height 20, ascent 12
        // and descent 4 the baseline is 14, so the glyphs reach from 2 to 18 and stand centred.
        const int baseline = area.top() + (area.height() + metrics.ascent() - metrics.descent()) / 2;
        const QColor text = option.palette.color(
            (option.state & QStyle::State_Selected) != 0 ? QPalette::HighlightedText : QPalette::Text);
        // A context wider than the column would otherwise run on into its surroundings. Set after
        // save(), so that restore() lifts the clip again.
        painter->setClipRect(area);
        int x = area.left();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString& part = parts[i];
            const int width = metrics.horizontalAdvance(part);
            // The places of hexMatch and charsMatch in the list that data() builds; a change of
            // the order there must be followed here.
            const bool match = i == 1 || i == 4;
            if (match && !part.isEmpty()) {
                painter->fillRect(QRect(x, area.top() + 1, width, area.height() - 2), dock_.markColour());
                // The mark covers the row's background, selected or not, so the palette's text
                // colour does not apply on it.
                painter->setPen(Qt::black);
            } else {
                painter->setPen(text);
            }
            painter->drawText(x, baseline, part);
            x += width;
        }
        painter->restore();
    }

private:
    // Held by reference so that each paint asks for the colour of the moment; a new colour needs a
    // repaint and no new delegate.
    const ResultsDock& dock_;
};

} // namespace

// Both pointers change between the two reset calls, so no view reads rows of one list against the
// other's buffer. A reset also makes the views drop their current row and selection, which is why
// ResultsDock avoids it for a list already shown.
void MatchTableModel::showList(const MatchList* list, const EditBuffer* buffer) {
    beginResetModel();
    list_ = list;
    buffer_ = buffer;
    endResetModel();
}

int MatchTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a cell, and a flat table has none.
    if (parent.isValid() || list_ == nullptr) {
        return 0;
    }
    // At most MATCH_ROWS_KEPT rows, well within an int.
    return static_cast<int>(list_->rows.size());
}

int MatchTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

// Nothing is cached: each call reads the list and the buffer as they are now. An index past the
// last row gives an empty value, which also covers one kept from a longer list.
QVariant MatchTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || list_ == nullptr || buffer_ == nullptr || index.row() >= rowCount()) {
        return {};
    }
    const Address match = list_->rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ADDRESS_COLUMN:
            return QString::fromStdU16String(positionText(match));
        case MAPPING_COLUMN: {
            // A buffer without a memory map leaves this text empty; ResultsDock hides the column
            // in that case.
            const MemoryMap* map = buffer_->memoryMap();
            return map != nullptr ? qtText(mappingText(map->spanAt(match))) : QString();
        }
        case CONTEXT_COLUMN: {
            const MatchContext context = matchContext(*buffer_, match, list_->length);
            return qtText(context.hexBefore + context.hexMatch + context.hexAfter + context.charsBefore +
                          context.charsMatch + context.charsAfter);
        }
        default:
            return {};
        }
    }
    // For ContextDelegate: the same text as the display role, still in pieces so that the two
    // match parts can be coloured. The order is hex before, match, after, then characters before,
    // match, after.
    if (role == CONTEXT_PARTS_ROLE && index.column() == CONTEXT_COLUMN) {
        const MatchContext context = matchContext(*buffer_, match, list_->length);
        return QStringList{qtText(context.hexBefore),  qtText(context.hexMatch),
                           qtText(context.hexAfter),   qtText(context.charsBefore),
                           qtText(context.charsMatch), qtText(context.charsAfter)};
    }
    return {};
}

QVariant MatchTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case ADDRESS_COLUMN:
        return tr("Address");
    case MAPPING_COLUMN:
        return tr("Mapping");
    case CONTEXT_COLUMN:
        return tr("Context");
    default:
        return {};
    }
}

ResultsDock::ResultsDock(const QFont& font, QWidget* parent) : QDockWidget(tr("Results"), parent) {
    // QMainWindow saves and restores a dock's place by this name, so changing it loses a saved
    // layout.
    setObjectName(QStringLiteral("resultsDock"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* body = new QWidget(this);
    body->setMinimumWidth(440);
    const QFontMetrics metrics(font);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout();
    heading_ = new QLabel(body);
    heading_->setWordWrap(true);
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    runAgain_ = new QPushButton(tr("Run Again"), body);
    runAgain_->hide();
    top->addWidget(heading_, 1);
    top->addWidget(runAgain_);
    layout->addLayout(top);

    model_ = new MatchTableModel(this);
    table_ = new QTableView(body);
    table_->setModel(model_);
    table_->setFont(font);
    setUpRowTable(*table_);
    // Rows of one height: a million of them scroll without measuring any.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
    // A first width from a sample address with two digits of spare room; showList fits it to the
    // real addresses later.
    table_->setColumnWidth(MatchTableModel::ADDRESS_COLUMN,
                           metrics.horizontalAdvance(QStringLiteral("7FFFFFFFFFFF00")));
    table_->setColumnWidth(MatchTableModel::MAPPING_COLUMN,
                           metrics.horizontalAdvance(QStringLiteral("libc.so.6 r-xp00")));
    // The view does not take ownership of a column's delegate, so the table is made its parent to
    // delete it.
    table_->setItemDelegateForColumn(MatchTableModel::CONTEXT_COLUMN, new ContextDelegate(*this, table_));
    layout->addWidget(table_, 1);
    setWidget(body);

    // Reports the row whichever column was hit. A double-click can both click and activate, so the
    // receiver may get the same row more than once.
    const auto pick = [this](const QModelIndex& index) {
        if (index.isValid()) {
            emit rowPicked(static_cast<std::size_t>(index.row()));
        }
    };
    // A click picks; so does Enter (activated), on the row the keys moved to.
    connect(table_, &QTableView::clicked, this, pick);
    connect(table_, &QTableView::activated, this, pick);
    connect(runAgain_, &QPushButton::clicked, this, [this] { emit runAgainRequested(); });
}

void ResultsDock::setMarkColour(const QColor& colour) {
    if (colour != markColour_) {
        markColour_ = colour;
        // The cells are painted on the viewport, so that is the widget to update; the delegate
        // then reads the new colour.
        table_->viewport()->update();
    }
}

void ResultsDock::showList(const MatchList& list, const EditBuffer& buffer, const QString& heading,
                           bool stale) {
    // A list is known by its buffer and run number together. shownBuffer_ starts as null, which no
    // reference equals, so the first call always fills the model. For a known pair the model keeps
    // its old pointers, so the list must stay at its address while its run is shown.
    if (&buffer != shownBuffer_ || list.run != shownRun_) {
        shownBuffer_ = &buffer;
        shownRun_ = list.run;
        model_->showList(&list, &buffer);
        table_->setColumnHidden(MatchTableModel::MAPPING_COLUMN, buffer.memoryMap() == nullptr);
        // The addresses as wide as the highest needs, so the context has the room.
        if (!list.rows.empty()) {
            const QFontMetrics metrics(table_->font());
            // Takes the last row as the highest address, so the rows have to be in ascending
            // order. The two extra digits are spare room.
            const QString widest =
                QString::fromStdU16String(positionText(list.rows.back())) + QStringLiteral("00");
            table_->setColumnWidth(MatchTableModel::ADDRESS_COLUMN, metrics.horizontalAdvance(widest));
        }
    } else {
        // The same rows; their bytes may have changed.
        table_->viewport()->update();
    }
    heading_->setText(heading);
    runAgain_->setVisible(stale);
    // A negative current means no current row, and one past the rows the model holds cannot be
    // shown. With 10 rows, -1 and 10 both leave the table's current row and scroll place alone.
    if (list.current >= 0 && list.current < model_->rowCount()) {
        const QModelIndex current = model_->index(static_cast<int>(list.current), 0);
        // Compares rows alone, so the column the user has moved to is kept. Setting the index
        // emits neither clicked nor activated, so this does not come back as rowPicked.
        if (table_->currentIndex().row() != current.row()) {
            table_->setCurrentIndex(current);
        }
        table_->scrollTo(current);
    }
}

// Refusing the event keeps the dock open until the receiver of closeRequested hides it.
void ResultsDock::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

} // namespace tav
