// BM_Display: the product table filled with 4,000 rows, as a fetch or a sort
// click leaves it.
#include "catalogue/producttable.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>

#include <benchmark/benchmark.h>

namespace {

// Every row gets its own name, picture address and id, while prices and copy counts repeat: row
// 996 costs 1096 and row 997 is back at 100, and the counts run from 1 to 20. The id is summed as
// long long because 10000000000 does not fit in 32 bits.
ProductRows sampleRows(int count)
{
    ProductRows rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows.append(ProductRow(QStringLiteral("试用商品 %1 智能蓝牙耳机 降噪 长续航").arg(i),
                               Price::fromInteger(QString::number(100 + i % 997)),
                               QString::number(1 + i % 20),
                               QStringLiteral("限时免费试用，先到先得"),
                               QStringLiteral("https://img.example/%1.jpg").arg(i),
                               QString::number(10000000000LL + i)));
    }
    return rows;
}

void BM_Display(benchmark::State &state)
{
    const ProductRows rows = sampleRows(4000);
    QTableWidget table;
    table.setColumnCount(ProductRow::columnCount);
    table.resize(761, 271);
    ProductTable::setUp(&table);
    table.show();
    for (auto _ : state) {
        ProductTable::fill(&table, rows);
        // Runs the events that the fill left pending inside the timed part; without it, deferred
        // layout and painting would go uncounted.
        QCoreApplication::processEvents();
        state.PauseTiming();
        table.setRowCount(0); // the next round starts from an empty table, as after start-up
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Counts rows, not rounds: each iteration adds 4,000 items.
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_Display)->Unit(benchmark::kMillisecond);

// The floor: the same table and texts, filled with setRowCount and setItem.
void BM_Display_Bare(benchmark::State &state)
{
    const ProductRows rows = sampleRows(4000);
    // The texts are worked out before the loop, so the timed part pays for the items and the table
    // but not for display().
    QVector<QStringList> texts;
    for (const ProductRow &row : rows) {
        QStringList cells;
        for (int m = 0; m < ProductRow::columnCount; ++m)
            cells.append(row.display(m));
        texts.append(cells);
    }
    QTableWidget table;
    table.setColumnCount(ProductRow::columnCount);
    table.resize(761, 271);
    ProductTable::setUp(&table);
    table.verticalHeader()->setDefaultSectionSize(30);
    table.show();
    for (auto _ : state) {
        // The rows must exist before the loop below, since setItem places an item only within the
        // table's current range.
        table.setRowCount(texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            for (int m = 0; m < ProductRow::columnCount; ++m) {
                // The table owns each item it is given and deletes it when setRowCount(0) removes
                // the rows, so no item can be kept for the next round.
                auto *item = new QTableWidgetItem(texts.at(i).at(m));
                item->setTextAlignment(Qt::AlignCenter);
                table.setItem(i, m, item);
            }
        }
        QCoreApplication::processEvents();
        // Emptying the table and handling its events stay outside the measured time, as in
        // BM_Display, so that the two results compare.
        state.PauseTiming();
        table.setRowCount(0);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows.size());
}
BENCHMARK(BM_Display_Bare)->Unit(benchmark::kMillisecond);

} // namespace
