#include "catalogue/producttable.h"

#include "base/showntext.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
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

// The row menu from the keyboard: the Menu key and Shift+F10 ask for it at
// the current row, as a keyboard request gives its point (in the table's own
// coordinates, which the menu maps through).
class RowMenuKeys : public QObject
{
public:
    explicit RowMenuKeys(QTableWidget *table)
        : QObject(table)
        , m_table(table)
    {
        table->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_table || m_table->contextMenuPolicy() != Qt::CustomContextMenu)
            return false;
        bool asked = false;
        if (event->type() == QEvent::ContextMenu) {
            asked =
                static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
        } else if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            asked = key->key() == Qt::Key_F10 &&
                    (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
        }
        if (!asked)
            return false;
        Q_EMIT m_table->customContextMenuRequested(ProductTable::keyboardMenuPoint(m_table));
        return true;
    }

private:
    QTableWidget *m_table;
};

} // namespace

namespace ProductTable {

QPoint keyboardMenuPoint(QTableWidget *table)
{
    QPoint inViewport(0, 0);
    const QModelIndex current = table->currentIndex();
    if (current.isValid()) {
        table->scrollTo(current);
        QRect cell = table->visualRect(current);
        if (cell.isEmpty()) // a hidden column
            cell = table->visualRect(current.siblingAtColumn(0));
        inViewport = cell.center();
    }
    return table->viewport()->mapTo(table, inViewport);
}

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
    new RowMenuKeys(table);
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
