#include "app/main.h"

#include "app/chinesetexts.h"
#include "app/desktopnotices.h"
#include "app/messages.h"
#include "app/storehosts.h"
#include "base/localfile.h"
#include "catalogue/producttable.h"
#include "login/mywebengineview.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

// Every process with the window speaks Chinese from its application object
// on, the program and the window's tests alike: before the box of a second
// start, which comes before the window, and before the web engine starts.
static void installChineseTexts()
{
    ChineseTexts::install();
}
Q_COREAPP_STARTUP_FUNCTION(installChineseTexts)

MainWindow::MainWindow()
    : QMainWindow(nullptr)
{
    setupUi(this);
    my_web();
    load_settings();

    ProductTable::setUp(tableWidget);

    connect(tableWidget, &QWidget::customContextMenuRequested, this, &MainWindow::generateMenu);
    connect(tableWidget, &QTableWidget::itemSelectionChanged, this, &MainWindow::pic);
    connect(pushButton_3, &QPushButton::clicked, this, &MainWindow::show_apply_list);
    connect(pushButton, &QPushButton::clicked, this, &MainWindow::cheek_account);
    connect(pushButton_4, &QPushButton::clicked, this, &MainWindow::start_apply);
    connect(pushButton_9, &QPushButton::clicked, this, &MainWindow::save_cookie);
    connectFormSettings(); // before sort_list: a click is saved, then sorted
    connect(buttonGroup, qOverload<QAbstractButton *>(&QButtonGroup::buttonClicked), this,
            &MainWindow::sort_list);
    connect(action1, &QAction::triggered, this, &MainWindow::us_it);
    connect(action2, &QAction::triggered, this, &MainWindow::about_it);
    connect(QWebEngineProfile::defaultProfile()->cookieStore(), &QWebEngineCookieStore::cookieAdded,
            this, &MainWindow::onCookieAdd);

    guardKeywordBoxes();
    setUpAccess();

    // The worker slot starts empty; a worker still running when the program
    // quits is stopped there rather than left to outlive the event loop.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { get_thread.stop(); });

    m_desktopNotices = new DesktopNotices(this, textBrowser->document());

    setWindowTitle(Messages::windowTitle());
    setWindowIcon(QIcon(Messages::appIcon()));

    if (!StoreHosts::loaded().complete())
        printf(StoreHosts::loaded().problems);
    // A folder that cannot be written still runs the program; its saves fail.
    if (const Expected<void> writable = LocalFile::canWriteIn(QStringLiteral(".")); !writable)
        printf(Messages::nothingSaved(QDir::currentPath(), writable.reason()));
}

void MainWindow::printf(const QString &text)
{
    // Like QTextEdit::append, but always as plain text: messages carry texts of
    // the store (product names), which must never be taken as markup or links.
    QScrollBar *bar = textBrowser->verticalScrollBar();
    const bool atEnd = bar->value() == bar->maximum();
    QTextDocument *document = textBrowser->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text); // each '\n' starts a paragraph
    if (atEnd)
        bar->setValue(bar->maximum());
}

bool MainWindow::workerSlotFree()
{
    if (!get_thread.isRunning())
        return true;
    printf(Messages::workerBusy());
    return false;
}
