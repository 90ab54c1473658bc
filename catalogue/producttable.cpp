#include "catalogue/producttable.h"

#include "base/showntext.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

// A cell that keeps its row and makes its text when asked (the view asks for
// the rows it paints): filling the table copies no text, and the row's texts
// stay in the block they came in. The shown columns hold their text bounded,
// made once; the hidden picture and id columns hold it whole, for the preview
// and the store's addresses.
class ProductCell : public QTableWidgetItem
{
public:
    ProductCell(const ProductRow &row, int column)
        : m_row(row)
        , m_column(column)
    {
    }

    QVariant data(int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QTableWidgetItem::data(role);
        if (m_column == ProductRow::Picture || m_column == ProductRow::Id)
            return m_row.display(m_column);
        if (m_shown.isNull())
            m_shown = ShownText::bounded(m_row.display(m_column));
        return m_shown;
    }

    QTableWidgetItem *clone() const override { return new ProductCell(*this); }

private:
    ProductRow m_row;
    int m_column;
    mutable QString m_shown;
};

} // namespace

namespace ProductTable {

void setUp(QTableWidget *table)
{
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (QTableWidgetItem *first = table->horizontalHeaderItem(0))
        first->setSizeHint(QSize(15, 25));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[ProductRow::columnCount] = {400, 60, 60, 200, 50, 50};
    for (int column = 0; column < ProductRow::columnCount; ++column)
        table->setColumnWidth(column, widths[column]);
    table->setColumnHidden(ProductRow::Picture, true);
    table->setColumnHidden(ProductRow::Id, true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
}

void fill(QTableWidget *table, const ProductRows &rows)
{
    constexpr int rowHeight = 30;
    const int count = rows.size();
    table->setUpdatesEnabled(false);
    // New rows come at the right height; only rows of another height are
    // resized, since the header pays for each resize of a section.
    QHeaderView *header = table->verticalHeader();
    header->setDefaultSectionSize(rowHeight);
    table->setRowCount(count);
    for (int i = 0; i < count; ++i) {
        const ProductRow &row = rows.at(i);
        if (header->sectionSize(i) != rowHeight)
            header->resizeSection(i, rowHeight);
        for (int m = 0; m < ProductRow::columnCount; ++m) {
            auto *item = new ProductCell(row, m);
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(i, m, item);
        }
    }
    table->setUpdatesEnabled(true);
}

} // namespace ProductTable
