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

#include <QButtonGroup>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QTableWidget>
#include <QTextEdit>

namespace {

constexpr int pictureTimeoutMs = 10000;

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
    filtrated_items = DataPath::workingList(item_list, choices); // filtered, then sorted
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
    request.caFile = StoreHosts::current().ca_file;
    const HttpResponse response = HttpClient::get(request);
    if (!response.ok) {
        printf(QStringLiteral("商品图片下载失败：%1").arg(response.error));
        return;
    }
    label->setPixmap(QPixmap::fromImage(QImage::fromData(response.body)));
    label->setScaledContents(true);
}
