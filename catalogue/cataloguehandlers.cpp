// MainWindow's catalogue: starting a fetch, filtering, sorting, the table and
// the picture preview.
#include "app/main.h"

#include "app/categories.h"
#include "app/storeaddress.h"
#include "app/storehosts.h"
#include "base/httpclient.h"
#include "catalogue/getproduct.h"
#include "catalogue/messages.h"
#include "catalogue/productlist.h"
#include "catalogue/producttable.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QTableWidget>

namespace {

// The window waits for the picture: a limit on the whole call. Product
// pictures are about 400 by 400 pixels and well under 1 MB; the preview shows
// 222 by 222. Anything past these is refused, not decoded.
constexpr HttpLimits pictureLimits{10000, 0, 0, 8 * 1024 * 1024};
constexpr qint64 maxPicturePixels = 4096 * 4096;

// Product pictures are photographs: these raster formats only, each told by
// its first bytes and named to the reader, which then tries no other. Vector
// formats (SVG above all) are never decoded: they may name local files and
// cost any time or memory to draw.
QByteArray pictureFormat(const QByteArray &bytes)
{
    static const struct
    {
        const char *format;
        int offset;
        QByteArray magic;
    } signatures[] = {
        {"png", 0, QByteArrayLiteral("\x89PNG\r\n\x1a\n")},
        {"jpeg", 0, QByteArrayLiteral("\xff\xd8\xff")},
        {"gif", 0, QByteArrayLiteral("GIF87a")},
        {"gif", 0, QByteArrayLiteral("GIF89a")},
        {"bmp", 0, QByteArrayLiteral("BM")},
        {"webp", 8, QByteArrayLiteral("WEBP")},
    };
    static const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    for (const auto &signature : signatures) {
        if (bytes.mid(signature.offset, signature.magic.size()) != signature.magic)
            continue;
        if (signature.offset > 0 && !bytes.startsWith("RIFF"))
            continue;
        return supported.contains(signature.format) ? QByteArray(signature.format) : QByteArray();
    }
    return {};
}

// The image in the bytes, or a null image when they hold none of the formats
// above. A picture whose header declares more than maxPicturePixels is refused
// before anything is decoded: a small file can unpack to gigabytes.
QImage readPicture(const QByteArray &bytes, QSize *refusedSize)
{
    const QByteArray format = pictureFormat(bytes);
    if (format.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.isValid() && qint64{size.width()} * size.height() > maxPicturePixels) {
        *refusedSize = size;
        return QImage();
    }
    return reader.read();
}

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
        return;
    }
    QSize refusedSize;
    const QImage picture = readPicture(response.body, &refusedSize);
    // A refused picture blanks the preview too: the last one belongs to another product.
    if (refusedSize.isValid())
        printf(CatalogueMessages::pictureTooLarge(refusedSize.width(), refusedSize.height()));
    label->setPixmap(QPixmap::fromImage(picture));
    label->setScaledContents(true);
}
