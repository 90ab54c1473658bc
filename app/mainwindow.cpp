/*
 * Builds the main window's widgets at fixed pixel positions and sets their captions in a separate
 * pass. setupUi creates the objects, stores each pointer in a member, and ends by calling
 * retranslateUi and then connecting slots by name. retranslateUi works through those stored
 * pointers, so it needs a finished setupUi, but it creates nothing and can be repeated.
 */
#include "app/mainwindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QVector>

namespace {

// W is named by the caller and P is deduced. The parent owns the new widget, and x and y count
// from the parent's corner: checkBox_4 at (10, 70) in groupBox_4 at (1120, 14) lies at (1130, 84)
// in centralwidget.
template <typename W, typename P>
W *placed(P *parent, const char *objectName, int x, int y, int w, int h)
{
    auto *widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setGeometry(QRect(x, y, w, h));
    return widget;
}

} // namespace

void Ui_MainWindow::setupUi(QMainWindow *MainWindow)
{
    // A name the caller has already set is kept; the translation context in retranslateUi stays
    // "MainWindow" either way.
    if (MainWindow->objectName().isEmpty())
        MainWindow->setObjectName(QStringLiteral("MainWindow"));
    // The width leaves room for the rightmost box, groupBox_4, which ends at 1120 + 107 = 1227.
    // Resizing the window later moves or stretches none of the boxes.
    MainWindow->resize(1234, 600);
    MainWindow->setTabShape(QTabWidget::Rounded);

    centralwidget = new QWidget(MainWindow);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));

    tableWidget = placed<QTableWidget>(centralwidget, "tableWidget", 350, 280, 761, 271);
    tableWidget->setColumnCount(6);
    // Each column needs its own header item here, because horizontalHeaderItem gives null for a
    // column without one and retranslateUi uses the result unchecked. The table takes ownership of
    // the items.
    for (int column = 0; column < 6; ++column) {
        auto *header = new QTableWidgetItem;
        header->setTextAlignment(Qt::AlignCenter);
        tableWidget->setHorizontalHeaderItem(column, header);
    }
    tableWidget->setRowCount(0);

    groupBox_2 = placed<QGroupBox>(centralwidget, "groupBox_2", 830, 14, 281, 261);
    textBrowser = placed<QTextBrowser>(groupBox_2, "textBrowser", 10, 20, 261, 231);

    groupBox = placed<QGroupBox>(centralwidget, "groupBox", 350, 14, 221, 261);
    textEdit = placed<QTextEdit>(groupBox, "textEdit", 10, 50, 95, 201);
    textEdit_2 = placed<QTextEdit>(groupBox, "textEdit_2", 116, 50, 95, 201);
    checkBox = placed<QCheckBox>(groupBox, "checkBox", 10, 30, 87, 19);
    checkBox_2 = placed<QCheckBox>(groupBox, "checkBox_2", 116, 30, 87, 19);

    groupBox_3 = placed<QGroupBox>(centralwidget, "groupBox_3", 580, 14, 241, 261);
    label = placed<QLabel>(groupBox_3, "label", 10, 30, 222, 222);
    label->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    label->setAlignment(Qt::AlignCenter);

    groupBox_4 = placed<QGroupBox>(centralwidget, "groupBox_4", 1120, 14, 107, 539);
    pushButton_3 = placed<QPushButton>(groupBox_4, "pushButton_3", 10, 280, 88, 30);
    pushButton_4 = placed<QPushButton>(groupBox_4, "pushButton_4", 10, 320, 88, 30);
    radioButton = placed<QRadioButton>(groupBox_4, "radioButton", 10, 370, 93, 16);
    // The group is no widget and draws nothing, so it hangs on the window rather than on
    // groupBox_4. It is exclusive by default, and buttons added without an id get negative ones,
    // from -2 downwards in the order added.
    buttonGroup = new QButtonGroup(MainWindow);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    buttonGroup->addButton(radioButton);
    radioButton_2 = placed<QRadioButton>(groupBox_4, "radioButton_2", 10, 400, 93, 16);
    // Descending price is the choice at start. An exclusive group takes a button that is already
    // checked as its checked one when the button is added.
    radioButton_2->setChecked(true);
    buttonGroup->addButton(radioButton_2);
    checkBox_4 = placed<QCheckBox>(groupBox_4, "checkBox_4", 10, 70, 91, 19);
    checkBox_4->setChecked(true);
    checkBox_5 = placed<QCheckBox>(groupBox_4, "checkBox_5", 10, 100, 91, 19);
    checkBox_5->setChecked(true);
    checkBox_6 = placed<QCheckBox>(groupBox_4, "checkBox_6", 10, 130, 91, 19);
    checkBox_6->setChecked(true);
    checkBox_7 = placed<QCheckBox>(groupBox_4, "checkBox_7", 10, 160, 91, 19);
    checkBox_7->setChecked(true);
    label_3 = placed<QLabel>(groupBox_4, "label_3", 10, 44, 72, 15);
    label_3->setStyleSheet(QStringLiteral("color: rgb(48, 161, 23);"));

    groupBox_5 = placed<QGroupBox>(centralwidget, "groupBox_5", 10, 14, 331, 540);
    pushButton_9 = placed<QPushButton>(groupBox_5, "pushButton_9", 180, 10, 71, 23);
    label_2 = placed<QLabel>(groupBox_5, "label_2", 100, 12, 91, 20);
    label_2->setStyleSheet(QStringLiteral("color: rgb(255, 11, 55);"));
    pushButton = placed<QPushButton>(groupBox_5, "pushButton", 254, 10, 71, 23);

    // The window takes ownership of the central widget, and with it of everything placed inside.
    MainWindow->setCentralWidget(centralwidget);

    menubar = new QMenuBar(MainWindow);
    menubar->setObjectName(QStringLiteral("menubar"));
    // Only a starting value: the main window's own layout places the menu bar once it is set.
    menubar->setGeometry(QRect(0, 0, 1234, 26));
    MainWindow->setMenuBar(menubar);
    statusBar = new QStatusBar(MainWindow);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    MainWindow->setStatusBar(statusBar);

    toolBar = new QToolBar(MainWindow);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMovable(false);
    MainWindow->addToolBar(Qt::TopToolBarArea, toolBar);
    action1 = new QAction(MainWindow);
    action1->setObjectName(QStringLiteral("action1"));
    action2 = new QAction(MainWindow);
    action2->setObjectName(QStringLiteral("action2"));
    // The tool bar shows its entries in the order they are added.
    toolBar->addAction(action1);
    toolBar->addSeparator();
    toolBar->addAction(action2);

    // Up to here the widgets have no captions; this must follow the creation of the last widget
    // and action.
    retranslateUi(MainWindow);

    // Finds children by object name and connects them to the window's slots named on_<object
    // name>_<signal>, such as on_action1_triggered. It has to come after all objects are created
    // and named, and a changed object name leaves its slot unconnected.
    QMetaObject::connectSlotsByName(MainWindow);
}

QVector<QCheckBox *> Ui_MainWindow::categoryBoxes() const
{
    // Callers match boxes to codes by position, so index 2 must stay checkBox_6. A new category
    // needs its box here and its code at the same index.
    return {checkBox_4, checkBox_5, checkBox_6, checkBox_7};
}

void Ui_MainWindow::retranslateUi(QMainWindow *MainWindow)
{
    // translate looks the text up under the given context and returns the source text itself when
    // no translation is installed.
    const auto tr = [](const char *text) {
        return QCoreApplication::translate("MainWindow", text, nullptr);
    };
    MainWindow->setWindowTitle(tr("MainWindow"));
    // The order here is the column order, and the count must match the six columns made in
    // setupUi.
    const char *headers[] = {"商品名称", "价格", "份数", "卖点", "图片", "id"};
    for (int column = 0; column < 6; ++column)
        tableWidget->horizontalHeaderItem(column)->setText(tr(headers[column]));
    groupBox_2->setTitle(tr("日志"));
    groupBox->setTitle(tr("关键词过滤"));
    checkBox->setText(tr("仅获取"));
    checkBox_2->setText(tr("不包含"));
    groupBox_3->setTitle(tr("商品预览"));
    label->setText(tr("点击商品列表查看"));
    groupBox_4->setTitle(tr("操作台"));
    pushButton_3->setText(tr("获取列表"));
    pushButton_4->setText(tr("开始申请"));
    radioButton->setText(tr("商品价格↑"));
    radioButton_2->setText(tr("商品价格↓"));
    checkBox_4->setText(tr("数码家电"));
    checkBox_5->setText(tr("母婴用品"));
    checkBox_6->setText(tr("化妆用品"));
    checkBox_7->setText(tr("百货超市"));
    label_3->setText(tr("分类获取"));
    groupBox_5->setTitle(tr("模拟器"));
    pushButton_9->setText(tr("更新cookie"));
    label_2->setText(tr("登陆后请点击"));
    pushButton->setText(tr("检测cookie"));
    toolBar->setWindowTitle(tr("toolBar"));
    action1->setText(tr("使用说明"));
    action2->setText(tr("关于软件"));
    action2->setToolTip(tr("关于软件"));
}
