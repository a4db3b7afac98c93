/*
 * Builds a dockable three-column table and passes data both ways through it. The constructor makes
 * every cell once; showRows then only replaces the texts of the last two columns. Row numbers are
 * the link: the same index picks the type, the value to show and the row reported by rowEdited.
 * Both directions raise the table's itemChanged signal, so filling_ tells a refresh from typing.
 */
#include "window/qt/inspector_dock.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>

namespace tav {

namespace {

// The widest text each column shows, and a little room around it.
constexpr const char* WIDEST_TYPE = "time64le";
// The lowest double at 17 significant digits, 24 characters; with the padding the column is 26
// characters wide in a fixed-pitch font.
constexpr const char* WIDEST_VALUE = "-1.7976931348623157e+308";
constexpr const char* WIDEST_DETAIL = "-9223372036854775808";
constexpr int CELL_PADDING_CHARACTERS = 2;

// The flags leave out Qt::ItemIsEditable, so the table's edit triggers do nothing on such a cell.
QTableWidgetItem* fixedItem(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

InspectorDock::InspectorDock(const QFont& font, QWidget* parent)
    : QDockWidget(QStringLiteral("Inspector"), parent) {
    // QMainWindow's saveState and restoreState identify a dock by its object name.
    setObjectName(QStringLiteral("Inspector"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    table_ = new QTableWidget(static_cast<int>(INSPECT_TYPE_COUNT), 3, this);
    table_->setFont(font);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->setWordWrap(false);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    const QFontMetrics metrics(font);
    const int padding = CELL_PADDING_CHARACTERS * metrics.horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {metrics.horizontalAdvance(QLatin1String(WIDEST_TYPE)) + padding,
                          metrics.horizontalAdvance(QLatin1String(WIDEST_VALUE)) + padding,
                          metrics.horizontalAdvance(QLatin1String(WIDEST_DETAIL)) + padding};
    // Room for the vertical scroll bar is counted even while it is hidden, so its appearing does
    // not cut into the columns.
    int tableWidth = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < 3; ++column) {
        table_->setColumnWidth(column, widths[column]);
        tableWidth += widths[column];
    }
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
    table_->setMinimumWidth(tableWidth);

    const QColor detailColor = table_->palette().color(QPalette::PlaceholderText);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const InspectType& type = INSPECT_TYPES[static_cast<std::size_t>(row)];
        table_->setItem(row, TYPE_COLUMN,
                        fixedItem(QString::fromLatin1(type.name.data(), static_cast<int>(type.name.size()))));
        // Default item flags include editing. The item must exist even while empty, because
        // showRows dereferences it.
        table_->setItem(row, VALUE_COLUMN, new QTableWidgetItem());
        QTableWidgetItem* detail = fixedItem(QString());
        detail->setForeground(detailColor);
        table_->setItem(row, DETAIL_COLUMN, detail);
    }
    setWidget(table_);

    // Connected after the cells are built, so filling them in above reports no edit.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == VALUE_COLUMN) {
            emit rowEdited(item->row(), item->text());
        }
    });
}

void InspectorDock::showRows(const InspectorRows& rows) {
    // setText emits itemChanged before it returns, so the flag covers exactly this loop.
    filling_ = true;
    for (int row = 0; row < table_->rowCount(); ++row) {
        const InspectedValue& value = rows[static_cast<std::size_t>(row)];
        // Setting the text a cell already has changes nothing, so a drag
        // over the panes redraws only the rows whose values change.
        table_->item(row, VALUE_COLUMN)->setText(QString::fromStdString(value.value));
        table_->item(row, DETAIL_COLUMN)->setText(QString::fromStdString(value.detail));
    }
    filling_ = false;
}

void InspectorDock::closeEvent(QCloseEvent* event) {
    // An ignored close event leaves the dock visible until the signal's receiver hides it.
    event->ignore();
    emit closeRequested();
}

} // namespace tav
