#pragma once

#include "catalogue/productrow.h"

class QTableWidget;

namespace ProductTable {

// Makes the table show `rows`: one row each, 30 pixels high, every cell a new
// centred item holding the value's display text. Selection, scroll position
// and the preview are left alone.
void fill(QTableWidget *table, const ProductRows &rows);

} // namespace ProductTable
