// MainWindow's applications: one product through the row menu, or a paced batch.
#include "app/main.h"

#include "app/desktopnotices.h"
#include "app/storeaddress.h"
#include "apply/applyproduct.h"
#include "apply/messages.h"
#include "apply/pagescripts.h"
#include "login/mywebengineview.h"
#include "login/storepage.h"

#include <QThread>
#include <QUrl>
#include <QWebEnginePage>

#include <algorithm>

void MainWindow::apply(const QString &product_id, const QString &product_title)
{
    startApplication(product_id, product_title);
}

// Receives the batch's targets. The batch emits them from its own thread, so Qt queues the call
// and the page is touched on the window's thread.
void MainWindow::apply2(const ApplyTarget &target)
{
    startApplication(target.product_id, target.product_title);
}

// Starts one application and returns before it is complete: load() works in the background, and
// the clicks follow from pageLoaded() when the page reports its end. A click that opens another
// page causes another load, which runs the clicks again, so the application moves on page by page.
void MainWindow::startApplication(const QString &product_id, const QString &product_title)
{
    printf(ApplyMessages::applying(product_title));
    QWebEnginePage *page = web->page();
    page->load(QUrl(StoreAddress::trialPage(StoreHosts::current(), product_id)));
    page->setZoomFactor(0.95);
    // Connected once, at the first application: every load from then on runs
    // each click exactly once.
    if (!m_pageScriptsConnected) {
        m_pageScriptsConnected = true;
        connect(page, &QWebEnginePage::loadFinished, this, &MainWindow::pageLoaded);
    }
    QThread::sleep(1);
}

// Only a page that loaded is clicked: the clicks on a failed load's leftovers
// would start the same failing load again, without end.
void MainWindow::pageLoaded(bool ok)
{
    if (ok) {
        apply_2();
        apply_1();
        apply_4();
        return;
    }
    const StorePage *page = web->storePage();
    const QUrl address = page->lastNavigation();
    // An address without a host is named by its scheme: about:blank would show as "about".
    const QString host = address.host().isEmpty() ? address.scheme() : address.host();
    // There is no default, so a failure value other than these two logs nothing.
    switch (page->failure()) {
    case StorePage::Failure::Certificate:
        printf(ApplyMessages::loadFailed(host,
                                         ApplyMessages::certificateFailed(page->failureDetail())));
        break;
    case StorePage::Failure::Unknown:
        printf(ApplyMessages::loadFailed(host, ApplyMessages::notLoaded()));
        break;
    }
}

// This click and the two below are sent as separate scripts. Where a page lacks the class, [0] is
// undefined and the script stops with an error on that page, without keeping the others from
// running.
void MainWindow::apply_2()
{
    web->page()->runJavaScript(PageScripts::clickHouseShop());
}

void MainWindow::apply_1()
{
    web->page()->runJavaScript(PageScripts::clickApply());
}

void MainWindow::apply_4()
{
    web->page()->runJavaScript(PageScripts::clickSubmit());
}

void MainWindow::start_apply()
{
    if (!workerSlotFree())
        return;
    printf(ApplyMessages::batchStart());
    // The batch gets its own list, so filtering the table while it runs does not change what is
    // handed out.
    ApplyTargets targets;
    targets.reserve(filtrated_items.size());
    for (const ProductRow &row : filtrated_items)
        targets.append({row.display(ProductRow::Id), row.display(ProductRow::Name)});
    auto *batch = new ApplyProduct(targets, batchPause);
    // This replaces whatever get_thread held, so the slot check at the top has to come first.
    get_thread.reset(batch);
    connect(batch, &ApplyProduct::singal_state, this, &MainWindow::printf);
    connect(batch, &ApplyProduct::singal_product, this, &MainWindow::apply2);
    connect(batch, &QThread::finished, this, &MainWindow::over);
    connect(batch, &ApplyProduct::singal_product, m_desktopNotices,
            &DesktopNotices::productHandedOut);
    // The total is what will be handed out, not what was chosen: 120 targets announce 50, 8
    // announce 8. It is given before start(), ahead of the first product.
    m_desktopNotices->batchStarted(std::min<int>(targets.size(), ApplyProduct::limit));
    batch->start();
}

// Tied to the thread's end, so it also runs after a stopped batch or an empty one.
void MainWindow::over()
{
    printf(ApplyMessages::batchEnd());
    m_desktopNotices->batchEnded();
}
