// MainWindow's row menu of the product table.
#include "app/main.h"

#include "app/storeaddress.h"
#include "base/browseropener.h"
#include "catalogue/messages.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>

// Shows the row menu at pos and waits for a choice, then applies, opens in the browser or removes
// the row that is current by then.
void MainWindow::generateMenu(const QPoint &pos)
{
    QMenu menu;
    QAction *applyAction = menu.addAction(CatalogueMessages::applyThis());
    QAction *viewAction = menu.addAction(CatalogueMessages::viewInBrowser());
    QAction *removeAction = menu.addAction(CatalogueMessages::removeRow());
    // exec() runs its own event loop, so the table can change while the menu is open.
    const QAction *chosen = menu.exec(tableWidget->mapToGlobal(pos));

    // The row current when the menu closes is the one acted on.
    const int row = tableWidget->currentRow();
    if (row < 0)
        return;
    // The id column is hidden, but its cells still hold their text.
    const QTableWidgetItem *idCell = tableWidget->item(row, ProductRow::Id);
    const QTableWidgetItem *titleCell = tableWidget->item(row, ProductRow::Name);
    if (!idCell || !titleCell)
        return;
    const QString product_id = idCell->text();
    const QString product_title = titleCell->text();

    // A dismissed menu gives null, which matches no action, so nothing happens.
    if (chosen == applyAction)
        apply(product_id, product_title);
    else if (chosen == viewAction)
        BrowserOpener::open(StoreAddress::trialPage(StoreHosts::current(), product_id));
    else if (chosen == removeAction)
        tableWidget->removeRow(row);
}
