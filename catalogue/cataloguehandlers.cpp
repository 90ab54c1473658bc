// MainWindow's catalogue: starting a fetch, filtering, sorting, the table and
// the picture preview.
#include "app/main.h"

#include "app/httpclient.h"
#include "app/storehosts.h"
#include "catalogue/categorylist.h"
#include "catalogue/datapath.h"
#include "catalogue/getproduct.h"
#include "catalogue/productlist.h"
#include "catalogue/producttable.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QTableWidget>
#include <QTextEdit>

namespace {

// The window waits for the picture: a limit on the whole call.
constexpr int pictureTimeoutMs = 10000;
// Product pictures are about 400 by 400 pixels and well under 1 MB; the
// preview shows 222 by 222. Anything past these is refused, not decoded.
constexpr qint64 maxPictureBytes = 8 * 1024 * 1024;
constexpr qint64 maxPicturePixels = 4096 * 4096;

// The image in the bytes, the format told by the data. A picture whose header
// declares more than maxPicturePixels is refused before anything is decoded:
// a small file can unpack to gigabytes.
QImage readPicture(const QByteArray &bytes, QSize *refusedSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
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
    const QCheckBox *boxes[] = {checkBox_4, checkBox_5, checkBox_6, checkBox_7};
    QStringList codes;
    for (int i = 0; i < 4; ++i) {
        if (boxes[i]->checkState() == Qt::Checked)
            codes.append(CategoryList::codes().at(i));
    }
    return codes;
}

void MainWindow::show_apply_list()
{
    const QStringList codes = choose_stata();
    if (codes.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("选择分类"),
                             QStringLiteral("请至少选择一项商品分类！"));
        return;
    }
    if (!workerSlotFree())
        return;
    auto *fetch = new GetProduct(codes);
    get_thread.reset(fetch);
    connect(fetch, &GetProduct::singal_state, this, &MainWindow::printf);
    connect(fetch, &GetProduct::singal_product, this, &MainWindow::filtrate_apply_list);
    fetch->start();
}

void MainWindow::filtrate_apply_list(const ProductRows &item_list)
{
    // The boxes are read now, when the rows arrive.
    DataPath::Choices choices;
    choices.include = checkBox->isChecked();
    choices.includeText = textEdit->toPlainText();
    choices.exclude = checkBox_2->isChecked();
    choices.excludeText = textEdit_2->toPlainText();
    choices.sortId = buttonGroup->checkedId();
    if (choices.include)
        printf(QStringLiteral("正在保留设定想要的商品信息..."));
    if (choices.exclude)
        printf(QStringLiteral("正在清除不想要的商品信息..."));
    // Delivered queued, the list is the event's own copy. Once the worker has let
    // go of it nothing else holds it: it is then taken over, where a copy would
    // duplicate every row as soon as the filters or the sort change it.
    ProductRows delivered;
    if (sender() && item_list.isDetached())
        delivered.swap(const_cast<ProductRows &>(item_list));
    else
        delivered = item_list;
    filtrated_items = DataPath::workingList(std::move(delivered), choices); // filtered, then sorted
    display();
    printf(QStringLiteral("\n排序完毕！\n"));
}

void MainWindow::sort_apply_list()
{
    ProductList::sortByPrice(filtrated_items, buttonGroup->checkedId());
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

    HttpRequest request;
    request.url = cell->text();
    request.timeoutMs = pictureTimeoutMs;
    request.maxBodyBytes = maxPictureBytes;
    request.caFile = StoreHosts::current().ca_file;
    const HttpResponse response = HttpClient::get(request);
    if (!response.ok) {
        printf(FetchText::pictureFailed(response.error));
        return;
    }
    QSize refusedSize;
    const QImage picture = readPicture(response.body, &refusedSize);
    if (refusedSize.isValid()) {
        printf(FetchText::pictureTooLarge(refusedSize.width(), refusedSize.height()));
        return;
    }
    label->setPixmap(QPixmap::fromImage(picture));
    label->setScaledContents(true);
}
