#include "catalogue/producttable.h"

#include <QHeaderView>
#include <QTableWidget>

namespace ProductTable {

void fill(QTableWidget *table, const ProductRows &rows)
{
    constexpr int rowHeight = 30;
    const int count = rows.size();
    table->setUpdatesEnabled(false);
    table->setRowCount(count);
    QHeaderView *header = table->verticalHeader();
    for (int i = 0; i < count; ++i) {
        const ProductRow &row = rows.at(i);
        header->resizeSection(i, rowHeight);
        for (int m = 0; m < ProductRow::columnCount; ++m) {
            auto *item = new QTableWidgetItem(row.display(m));
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(i, m, item);
        }
    }
    table->setUpdatesEnabled(true);
}

} // namespace ProductTable
