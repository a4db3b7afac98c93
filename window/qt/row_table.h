#pragma once
// The lists of the side panels (differences, disassembly, selection facts,
// Find All's results, scan candidates) are tables of whole rows: a click
// picks one row, never a lone cell or several rows; no row numbers; a cell
// keeps to one line; the last column takes the width that is left.

#include <QAbstractItemView>

class QTableView;

namespace tav {

// Sets table up as such a list. Its cells are not edited unless
// editTriggers says how (the scan panel's values are typed in place).
void setUpRowTable(QTableView& table,
                   QAbstractItemView::EditTriggers editTriggers = QAbstractItemView::NoEditTriggers);

} // namespace tav
