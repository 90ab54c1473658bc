#pragma once

#include "catalogue/productrow.h"

#include <QPoint>

class QTableWidget;

// The product table of the main window, also as the benchmarks fill it.
namespace ProductTable {

// The table's fixed look: column widths, hidden picture and id columns, whole
// rows selected, no editing, a row menu on request. The table has its
// ProductRow::columnCount columns already. The Menu key and Shift+F10 ask for
// the row menu as a right click does, at the current row.
void setUp(QTableWidget *table);

// Where the row menu asked for by the keyboard opens, in the table's own
// coordinates: at the current row, scrolled into view; at the top left of the
// rows when there is none.
QPoint keyboardMenuPoint(QTableWidget *table);

// Makes the table show `rows`: one row each, 30 pixels high, every cell a new
// centred item showing the value's display text. Selection, scroll position
// and the preview are left alone.
void fill(QTableWidget *table, const ProductRows &rows);

} // namespace ProductTable
