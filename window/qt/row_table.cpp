/*
 * Turns a caller's table into a list picked by whole rows, leaving row heights and the widths of
 * the columns before the last to the caller.
 */
#include "window/qt/row_table.h"

#include <QHeaderView>
#include <QTableView>

namespace tav {

void setUpRowTable(QTableView& table, QAbstractItemView::EditTriggers editTriggers) {
    table.verticalHeader()->hide();
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setEditTriggers(editTriggers);
    table.setWordWrap(false);
    table.horizontalHeader()->setStretchLastSection(true);
}

} // namespace tav
