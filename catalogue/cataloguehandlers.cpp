// MainWindow's catalogue: starting a fetch, filtering, sorting, the table and
// the picture preview.
#include "app/main.h"

#include "app/httpclient.h"
#include "app/storehosts.h"
#include "catalogue/categorylist.h"
#include "catalogue/getproduct.h"
#include "catalogue/productlist.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QTableWidget>
#include <QTextEdit>

namespace {

constexpr int pictureTimeoutMs = 10000;
constexpr int rowHeight = 30;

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
    ProductRows rows = item_list;
    if (checkBox->isChecked()) {
        printf(QStringLiteral("正在保留设定想要的商品信息..."));
        rows = ProductList::keepMatching(rows, ProductList::keywords(textEdit->toPlainText()));
    }
    if (checkBox_2->isChecked()) {
        printf(QStringLiteral("正在清除不想要的商品信息..."));
        rows = ProductList::dropMatching(rows, ProductList::keywords(textEdit_2->toPlainText()));
    }
    filtrated_items = rows;
    sort_apply_list();
    display();
    printf(QStringLiteral("\n排序完毕！\n"));
}

void MainWindow::sort_apply_list()
{
    ProductList::sortByPrice(filtrated_items, buttonGroup->checkedId());
}

void MainWindow::display()
{
    const int count = filtrated_items.size();
    tableWidget->setUpdatesEnabled(false);
    tableWidget->setRowCount(count);
    QHeaderView *rows = tableWidget->verticalHeader();
    for (int i = 0; i < count; ++i) {
        const ProductRow &row = filtrated_items.at(i);
        rows->resizeSection(i, rowHeight);
        for (int m = 0; m < ProductRow::columnCount; ++m) {
            auto *item = new QTableWidgetItem(row.display(m));
            item->setTextAlignment(Qt::AlignCenter);
            tableWidget->setItem(i, m, item);
        }
    }
    tableWidget->setUpdatesEnabled(true);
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
    request.caFile = StoreHosts::current().ca_file;
    const HttpResponse response = HttpClient::get(request);
    if (!response.ok) {
        printf(QStringLiteral("商品图片下载失败：%1").arg(response.error));
        return;
    }
    label->setPixmap(QPixmap::fromImage(QImage::fromData(response.body)));
    label->setScaledContents(true);
}
