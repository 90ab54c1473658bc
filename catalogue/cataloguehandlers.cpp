// MainWindow's catalogue: starting a fetch, filtering, sorting, the table and
// the picture preview.
#include "app/main.h"

#include "app/categories.h"
#include "app/desktopnotices.h"
#include "app/storeaddress.h"
#include "app/storehosts.h"
#include "base/httpclient.h"
#include "catalogue/getproduct.h"
#include "catalogue/messages.h"
#include "catalogue/picturepreview.h"
#include "catalogue/productlist.h"
#include "catalogue/producttable.h"

#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QTableWidget>

namespace {

// The window waits for the picture: a limit on the whole call. Product
// pictures are about 400 by 400 pixels and well under 1 MB; the preview shows
// 222 by 222. Anything past these is refused, not decoded.
constexpr HttpLimits pictureLimits{10000, 0, 0, 8 * 1024 * 1024};

} // namespace

QStringList MainWindow::choose_stata() const
{
    return Categories::chosen(formSettings().categories);
}

void MainWindow::show_apply_list()
{
    const QStringList codes = choose_stata();
    if (codes.isEmpty()) {
        QMessageBox::warning(this, CatalogueMessages::chooseCategoryTitle(),
                             CatalogueMessages::chooseCategory());
        return;
    }
    if (!workerSlotFree())
        return;
    auto *fetch = new GetProduct(codes, fetchLimits);
    get_thread.reset(fetch);
    connect(fetch, &GetProduct::singal_state, this, &MainWindow::printf);
    connect(fetch, &GetProduct::singal_product, this, &MainWindow::filtrate_apply_list);
    connect(fetch, &QThread::finished, m_desktopNotices, &DesktopNotices::fetchEnded);
    m_desktopNotices->fetchStarted();
    fetch->start();
}

void MainWindow::filtrate_apply_list(const ProductRows &item_list)
{
    // The form is read now, when the rows arrive.
    const FormSettings settings = formSettings();
    if (settings.includeSwitch != 0)
        printf(CatalogueMessages::keeping());
    if (settings.excludeSwitch != 0)
        printf(CatalogueMessages::dropping());
    // Delivered queued, the list is the event's own copy. Once the worker has let
    // go of it nothing else holds it: it is then taken over, where a copy would
    // duplicate every row as soon as the filters or the sort change it.
    ProductRows delivered;
    if (sender() && item_list.isDetached())
        delivered.swap(const_cast<ProductRows &>(item_list));
    else
        delivered = item_list;
    filtrated_items =
        ProductList::workingList(std::move(delivered), settings); // filtered, then sorted
    display();
    printf(CatalogueMessages::sorted());
}

void MainWindow::sort_apply_list()
{
    ProductList::sortByPrice(filtrated_items, formSettings().sortId);
}

void MainWindow::display()
{
    ProductTable::fill(tableWidget, filtrated_items);
}

void MainWindow::sort_list()
{
    sort_apply_list();
    display();
}

void MainWindow::pic()
{
    const int row = tableWidget->currentRow();
    if (row < 0)
        return;
    const QTableWidgetItem *cell = tableWidget->item(row, ProductRow::Picture);
    if (!cell)
        return;

    const HttpResponse response =
        HttpClient::get(StoreAddress::request(cell->text(), pictureLimits, nullptr));
    if (!response.ok) {
        printf(CatalogueMessages::pictureFailed(response.error));
        // Refused by the program's own limits, it blanks the preview as a refused
        // picture does: the last one belongs to another product. A failure of the
        // network leaves it.
        if (response.overLimit)
            label->setPixmap(QPixmap());
        return;
    }
    // Decoded at the size it is shown, in device pixels.
    const QSize shownSize = label->size() * label->devicePixelRatioF();
    const PicturePreview::Shown shown =
        PicturePreview::decode(PicturePreview::helperPath(), response.body, shownSize);
    if (!shown.log.isEmpty())
        printf(shown.log);
    QPixmap pixmap = QPixmap::fromImage(shown.image);
    pixmap.setDevicePixelRatio(label->devicePixelRatioF());
    label->setPixmap(pixmap);
    label->setScaledContents(true);
}
