// Fetching, filtering, sorting, showing and previewing the trial catalogue,
// against the fake store.
#include "app/main.h"
#include "catalogue/getproduct.h"
#include "catalogue/messages.h"
#include "catalogue/picturepreview.h"
#include "login/cookiefile.h"
#include "tests/support/catalogue.h"
#include "tests/support/expected.h"
#include "tests/support/fakestore.h"
#include "tests/support/guitest.h"
#include "tests/support/pictures.h"
#include "tests/support/windowfixture.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>

// Qt Test runs the private slots in the order declared here. Each test gives the fake store its
// routes, presses buttons on the main window, waits for the fetch thread to finish, then compares
// the log, the table and the requests the store recorded. The routes have to be set before the
// click, because the requests go out at once. The store, the request record and the files in the
// working directory outlive a single test, so init() resets what the next one depends on.
class TestFetch : public WindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    // Hides the fixture's init(), which is why the definition calls that one itself. Qt Test runs
    // this slot before each test function and again before each data row of preview().
    void init();
    void chosenCategoriesInOrderWithCookies();
    void noCategoryWarnsAndDoesNothing();
    void cookieFileThatIsAPipeIsNotWaitedFor();
    void productsAreReadDroppedAndShown();
    void failedCategoryIsLoggedOthersKept();
    void everyCategoryFailingKeepsTable();
    void logAndRowsKeepCategoryOrderWhicheverAnswersFirst();
    void stopWithEveryCategoryInFlight();
    void repeatedFetchAndPicturesOpenNoConnection();
    void filtersAndSortButtons();
    void showingAgainKeepsSelectionSetsRowHeight();
    void slowEndlessAndSilentAnswersWindowStaysUsable();
    void longTextsAreShownBounded();
    // Qt Test pairs this slot with preview() by its name and does not run it as a test of its own.
    void preview_data();
    void preview();
    // ends the event loop: keep it last
    void closingTheWindowDuringFetchEndsTheProgram();
};

namespace {

// The code of a category replaces %1, right behind the fixed digits 10: code "1" gives
// "getFreeTabData-1-101--1-1000.jsonp". The tests also look for the part "getFreeTabData" to tell
// catalogue requests from the others that reach the store.
const QString categoryPath =
    QStringLiteral("/mtp-web/api/index/batchCategoryProductBriefInfoByPageList/"
                   "getFreeTabData-1-10%1--1-1000.jsonp");

// The codes do not follow the order of the check boxes. As the log tests show, checkBox_4 asks for
// code 3, checkBox_5 for 1, checkBox_6 for 2 and checkBox_7 for 4, so with all four ticked the
// first category in the log is the route pathFor("3").
QString pathFor(const char *code)
{
    return categoryPath.arg(QLatin1String(code));
}

using FakeStore::answer;
using GuiTest::logLines;
using TestCatalogue::categoryBody;
using TestCatalogue::offered;

QStringList column(const QTableWidget *table, int c)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts << (table->item(r, c) ? table->item(r, c)->text() : QStringLiteral("<none>"));
    return texts;
}

// False while no fetch has been started, as there is no thread object yet. After an earlier fetch
// it is true until the next click has put a new thread in place.
bool finished(const MainWindow &window)
{
    return window.get_thread.get() && window.get_thread.get()->isFinished();
}

// Runs the event loop while it waits, so the window handles what the fetch sends it. A test that
// fetches twice relies on the click having replaced the thread object before it returns; otherwise
// the earlier, finished thread would end this wait at once.
void waitForFetch(const MainWindow &window)
{
    QTRY_VERIFY_WITH_TIMEOUT(finished(window), 30000);
    // A finished thread does not mean a finished window: signals sent across threads sit in the
    // event queue of the receiver until its loop runs. Without this pause the log and table could
    // be read before the last of them arrive.
    QTest::qWait(50); // let the queued deliveries run
}

// Encodes an 8 by 8 picture of one colour in memory. With one colour throughout, a test can
// recognise the picture by its pixel at (0, 0), whatever the format.
QByteArray imageOf(QColor color, const char *format)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Writes to the working directory of the test, not to the fake store. True only when the file
// opened and took every byte; the file is closed when the function returns.
bool writeLocal(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Starts each test with a window from the fixture, a store without routes or recorded requests, no
// config.ini and a cookie file with the single entry sid=abc. Tests that need other cookies
// overwrite or remove that file before they press the button.
void TestFetch::init()
{
    WindowFixture::init();
    // With no routes the store answers 404 to everything, which everyCategoryFailingKeepsTable()
    // uses as it is.
    FakeStore::setRoutes({});
    FakeStore::clearRequests();
    QFile::remove(QStringLiteral("config.ini"));
    VERIFY_OK(CookieFile::write(CookieFile::fileName(),
                                {{QStringLiteral("sid"), QStringLiteral("abc")}}));
}

// Ticks two of the four categories and follows their requests to the store: which paths were asked
// for, on which host, and with which Cookie header. The log numbers the chosen categories, not the
// check boxes, so codes 1 and 4 appear there as 1 and 2.
void TestFetch::chosenCategoriesInOrderWithCookies()
{
    const QString redirected = QStringLiteral("/elsewhere/4.jsonp");
    FakeStore::setRoutes(QJsonObject{
        {pathFor("1"), answer(categoryBody({offered(QStringLiteral("甲"), QStringLiteral("5"),
                                                    QStringLiteral("1"))}))},
        // a redirect to a host outside the store: that hop goes without the cookies
        {pathFor("4"),
         QJsonObject{{QStringLiteral("redirect"),
                      QStringLiteral("https://%1%2").arg(FakeStore::otherHost(), redirected)}}},
        {redirected, answer(categoryBody({offered(QStringLiteral("乙"), QStringLiteral("3"),
                                                  QStringLiteral("2"))}))},
    });
    // "张" cannot stand in a header: that entry is left out, and the log names it
    VERIFY_OK(
        CookieFile::write(CookieFile::fileName(), {{QStringLiteral("sid"), QStringLiteral("abc")},
                                                   {QStringLiteral("u"), QStringLiteral("张")}}));
    // What is left of the two cookie entries once the one with "张" has been dropped: the good
    // entry is still sent, and the fetch goes ahead.
    const QString header = QStringLiteral("sid=abc");

    MainWindow &window = mainWindow();
    GuiTest::tickCategories(window, {window.checkBox_5, window.checkBox_7});
    // The whole log is compared further down, so lines written before the click must be gone.
    window.textBrowser->clear();
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    waitForFetch(window);

    QStringList paths;
    // The store records other requests too, such as those of the embedded browser, so only the
    // category paths and the redirect target are looked at. The target lies on the other host and
    // must come without a cookie; the category paths must carry exactly the expected header.
    for (const auto &r : FakeStore::requests()) {
        if (r.path.contains(QStringLiteral("getFreeTabData")) || r.path == redirected) {
            paths << r.path;
            const bool outside = r.path == redirected;
            QCOMPARE(r.host, outside ? FakeStore::otherHost() : FakeStore::host());
            QVERIFY2(outside ? !r.hasCookie : r.hasCookie && r.cookie == header,
                     qPrintable(r.path + r.cookie));
        }
    }
    // Both categories go at once, in no set order; the redirect follows its own.
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()),
             QSet<QString>({pathFor("1"), pathFor("4"), redirected}));
    // The set comparison above hides repeats. Three entries in all prove that no category and no
    // redirect was requested twice.
    QCOMPARE(paths.size(), 3);
    QVERIFY(paths.indexOf(redirected) > paths.indexOf(pathFor("4")));

    // The line about the cookie comes first, before any category. The empty strings are blank
    // lines of the log and count in the comparison.
    const QStringList expectedLog = {
        QStringLiteral("以下 Cookie 含有不能放进请求头的字符，未发送：'u'"),
        QStringLiteral("正在获取第 1 类商品信息..."),
        QStringLiteral("正在获取第 2 类商品信息..."),
        QStringLiteral("正在清理已申请过的商品信息..."),
        QString(),
        QStringLiteral("排序完毕！"),
        QString()};
    QCOMPARE(logLines(window), expectedLog);
    // Price 5 stands above price 3, as the order is descending unless another button is chosen.
    QCOMPARE(column(window.tableWidget, 0),
             QStringList({QStringLiteral("甲"), QStringLiteral("乙")}));
}

// With nothing ticked the click must lead to a message box and to nothing else: no thread, no log
// line, no request, and the table as it was.
void TestFetch::noCategoryWarnsAndDoesNothing()
{
    MainWindow &window = mainWindow();
    // One row is put in the table first, so that the row count below can show that the refused
    // fetch did not clear it.
    window.filtrated_items = {ProductRow{}};
    window.display();
    GuiTest::tickCategories(window, {});
    window.checkBox_6->setCheckState(Qt::PartiallyChecked); // does not count
    window.textBrowser->clear();

    GuiTest::Answered seen;
    // Has to be set up before the click: the box appears during the click, and its title and text
    // are compared directly after it.
    GuiTest::answerNextBox(QMessageBox::Ok, &seen);
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    QCOMPARE(seen.title, QStringLiteral("选择分类"));
    QCOMPARE(seen.text, QStringLiteral("请至少选择一项商品分类！"));
    // Holds only while this window has not fetched before, as the thread object of an earlier
    // fetch would still be there.
    QVERIFY(!window.get_thread.get());
    QVERIFY(window.textBrowser->toPlainText().isEmpty());
    QCOMPARE(window.tableWidget->rowCount(), 1);
    // Leaves time for a request sent by mistake to reach the store before the record is searched.
    QTest::qWait(100);
    for (const auto &r : FakeStore::requests())
        QVERIFY2(!r.path.contains(QStringLiteral("getFreeTabData")), qPrintable(r.path));
}

// Opening a named pipe for reading blocks until someone opens it for writing, and nobody does so
// here. A program that simply opened the cookie file would hang, so the test expects a log line, a
// fetch without cookies, and the product in the table.
void TestFetch::cookieFileThatIsAPipeIsNotWaitedFor()
{
    // init() has just written this file, and mkfifo() fails when the name is already taken.
    QVERIFY(QFile::remove(CookieFile::fileName()));
    QCOMPARE(::mkfifo("cookie.txt", 0600), 0);
    FakeStore::setRoutes(QJsonObject{
        {pathFor("1"), answer(categoryBody({offered(QStringLiteral("甲"), QStringLiteral("5"),
                                                    QStringLiteral("1"))}))}});

    MainWindow &window = mainWindow();
    GuiTest::tickCategories(window, {window.checkBox_5});
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    waitForFetch(window);
    QVERIFY(window.textBrowser->toPlainText().contains(
        QStringLiteral("cookie.txt 不是普通文件，未读取")));
    QCOMPARE(column(window.tableWidget, 0), QStringList({QStringLiteral("甲")}));
    for (const auto &r : FakeStore::requests())
        QVERIFY(!r.hasCookie);
    // The pipe must not be left behind: init() of the next test writes its cookie file under the
    // same name.
    QVERIFY(QFile::remove(CookieFile::fileName()));
}

// Follows product fields from the answer to the table: digits, prices, text encoding, picture
// address, and a product that is dropped. Category code 3 yields three rows out of four, code 1
// yields one, code 2 one and code 4 none, which makes the five rows expected below.
void TestFetch::productsAreReadDroppedAndShown()
{
    // Twenty digits are more than a signed 64-bit integer can hold, and more than a double can
    // keep exactly. The id column therefore comes out right only if the number is never converted
    // on the way.
    const QString twenty = QStringLiteral("12345678901234567890");
    // Too large for a double: the id keeps every digit, the price is infinite.
    const QString longId = QString(320, QLatin1Char('9'));
    // Written as raw bytes, because the text of a route could not carry GBK; the charset is named
    // in the Content-Type of the route below. The answer also differs in form from the others: its
    // callback is called x, the copy count is a string with a unit, and the picture address has no
    // scheme.
    FakeStore::writeFile(QStringLiteral("gbk.jsonp"),
                         QByteArray("x({\"productBriefInfoDTOList\":[{\"applyId\":0,"
                                    "\"productName\":\"\xca\xd6\xbb\xfa\",\"refPrice\":\"12.50\","
                                    "\"totalCopyNumSum\":\"3\xb7\xdd\",\"sellPoint\":\"s\","
                                    "\"productImg400\":\"//i/2.png\",\"productId\":\"77\"}]}})"));
    // Goes into two categories unchanged, to show that equal products are not merged.
    const QString shared =
        offered(QStringLiteral("共享"), QStringLiteral("59"), QStringLiteral("9"));
    // The entry made with a last argument of 1 is the one that must vanish. Its price cannot be
    // read as a number, yet the other products of the same category still arrive.
    FakeStore::setRoutes(QJsonObject{
        {pathFor("3"),
         answer(categoryBody({offered(QStringLiteral("贵"), QStringLiteral("299.00"), twenty),
                              offered(QStringLiteral("无价"), QStringLiteral("1e400"), longId),
                              offered(QStringLiteral("已申请"), QStringLiteral("not a price"),
                                      QStringLiteral("5"), 1),
                              shared}))},
        {pathFor("1"), QJsonObject{{QStringLiteral("headers"),
                                    QJsonObject{{QStringLiteral("Content-Type"),
                                                 QStringLiteral("text/plain; charset=GBK")}}},
                                   {QStringLiteral("body_file"), QStringLiteral("gbk.jsonp")}}},
        {pathFor("2"), answer(categoryBody({shared}))},
        {pathFor("4"), answer(categoryBody({}))},
    });

    MainWindow &window = mainWindow();
    QTest::mouseClick(window.pushButton_3, Qt::LeftButton);
    waitForFetch(window);

    // descending by price; the product in two categories is there twice
    QCOMPARE(column(window.tableWidget, 0),
             QStringList({QStringLiteral("无价"), QStringLiteral("贵"), QStringLiteral("共享"),
                          QStringLiteral("共享"), QStringLiteral("手机")}));
    // The text of a price is not the text of the answer: "299.00" becomes "299.0" and "12.50"
    // becomes "12.5", while "59" stays as it is. "1e400" is beyond the range of a double, is shown
    // as "inf" and sorts above every other price.
    QCOMPARE(column(window.tableWidget, 1),
             QStringList({QStringLiteral("inf"), QStringLiteral("299.0"), QStringLiteral("59"),
                          QStringLiteral("59"), QStringLiteral("12.5")}));
    // A count that came as a string is shown as it came, unit included; here that also proves that
    // the GBK bytes were decoded.
    QCOMPARE(column(window.tableWidget, 2),
             QStringList({QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("5"),
                          QStringLiteral("5"), QStringLiteral("3份")}));
    QCOMPARE(column(window.tableWidget, 5),
             QStringList(
                 {longId, twenty, QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("77")}));
    // The last row is the GBK product: its address "//i/2.png" has been completed with https.
    QCOMPARE(column(window.tableWidget, 4).last(), QStringLiteral("https://i/2.png"));
    QCOMPARE(window.filtrated_items.size(), 5);
    QCOMPARE(window.tableWidget->rowHeight(0), 30);
    // textAlignment() returns an int, and QCOMPARE wants the same type on both sides.
    QCOMPARE(window.tableWidget->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
}

// Three categories fail in different ways: no product list, a list that cannot be parsed, and an
// HTTP error. The remaining one holds a good product and one with too few fields. The good product
// must be the only row, and each problem must be logged under the number of its category.
void TestFetch::failedCategoryIsLoggedOthersKept()
{
    FakeStore::setRoutes(QJsonObject{
        {pathFor("3"), answer(QStringLiteral("<html>维护中</html>"))},
        // a nested object ends the cut early: not a JSON array
        {pathFor("1"), answer(QStringLiteral("x({\"productBriefInfoDTOList\":[{\"applyId\":0,"
                                             "\"o\":{\"a\":1}}]}})"))},
        {pathFor("2"), answer(categoryBody(
                           {offered(QStringLiteral("好"), QStringLiteral("1"), QStringLiteral("1")),
                            QStringLiteral("{\"applyId\":0}")}))},
        // an error page is no list, whatever it holds
        {pathFor("4"), QJsonObject{{QStringLiteral("status"), 500},
                                   {QStringLiteral("body"),
                                    categoryBody({offered(QStringLiteral("错"), QStringLiteral("1"),
                                                          QStringLiteral("2"))})}}},
    });
    MainWindow &window = mainWindow();
    window.textBrowser->clear();
    window.pushButton_3->click();
    waitForFetch(window);

    // Lines come in pairs here: 0, 2, 4 and 6 announce categories 1 to 4, while 1, 3, 5 and 7 say
    // what went wrong with them. value() gives an empty string past the end, so a log that is too
    // short fails a comparison instead of crashing the test.
    const QStringList log = logLines(window);
    QCOMPARE(log.value(0), QStringLiteral("正在获取第 1 类商品信息..."));
    QCOMPARE(log.value(1), CatalogueMessages::noProductList(1));
    QCOMPARE(log.value(2), QStringLiteral("正在获取第 2 类商品信息..."));
    // Only the start is compared, enough to tie the line to the second category without fixing the
    // wording of the parse error.
    QVERIFY2(log.value(3).startsWith(QStringLiteral("第 2 类")), qPrintable(log.value(3)));
    // The third category is not a failure: one of its entries was left out, and the other is the
    // row 好 in the table.
    QCOMPARE(log.value(5), CatalogueMessages::skipped(3, 1));
    QCOMPARE(log.value(7), QStringLiteral("第 4 类商品信息获取失败：HTTP 状态 500"));
    QCOMPARE(log.value(8), QStringLiteral("正在清理已申请过的商品信息..."));
    QCOMPARE(column(window.tableWidget, 0), QStringList({QStringLiteral("好")}));
}

// When no chosen category yields an answer, the old rows are kept and the final sorting step is
// not reached. Ticking a single category is enough to make "every category" fail.
void TestFetch::everyCategoryFailingKeepsTable()
{
    MainWindow &window = mainWindow();
    // Sets the working list directly and shows it, which gives the table a known old row without a
    // fetch.
    window.filtrated_items = {
        ProductRow(QStringLiteral("旧"), Price(), QString(), QString(), QString(), QString())};
    window.display();
    GuiTest::tickCategories(window, {window.checkBox_4});
    window.pushButton_3->click(); // the store answers 404 everywhere
    waitForFetch(window);
    QCOMPARE(column(window.tableWidget, 0), QStringList({QStringLiteral("旧")}));
    QCOMPARE(window.filtrated_items.size(), 1);
    QVERIFY(window.textBrowser->toPlainText().contains(CatalogueMessages::allFailed()));
    QVERIFY(!window.textBrowser->toPlainText().contains(QStringLiteral("排序完毕！")));
}

void TestFetch::logAndRowsKeepCategoryOrderWhicheverAnswersFirst()
{
    // The first category answers last; every product has the same price, so
    // the sort keeps the order in which the rows came.
    QJsonObject late = answer(
        categoryBody({offered(QStringLiteral("甲"), QStringLiteral("5"), QStringLiteral("1"))}));
    // Long enough for the other three answers to arrive first. The fetch has to hold these back
    // until the first category has been dealt with.
    late[QStringLiteral("delay_ms")] = 1500;
    FakeStore::setRoutes(QJsonObject{
        {pathFor("3"), late},
        {pathFor("1"), answer(QStringLiteral("维护中"), QStringLiteral("text/html"), 500)},
        {pathFor("2"), answer(categoryBody({offered(QStringLiteral("乙"), QStringLiteral("5"),
                                                    QStringLiteral("2"))}))},
        {pathFor("4"),
         answer(categoryBody(
             {offered(QStringLiteral("丙"), QStringLiteral("5"), QStringLiteral("3")),
              offered(QStringLiteral("丁"), QStringLiteral("5"), QStringLiteral("4"))}))},
    });
    MainWindow &window = mainWindow();
    window.textBrowser->clear();
    window.pushButton_3->click();
    waitForFetch(window);

    // The failure of category 2 stands directly below its own announcement and before that of
    // category 3, although it was known long before category 1 had answered.
    const QStringList expectedLog = {QStringLiteral("正在获取第 1 类商品信息..."),
                                     QStringLiteral("正在获取第 2 类商品信息..."),
                                     QStringLiteral("第 2 类商品信息获取失败：HTTP 状态 500"),
                                     QStringLiteral("正在获取第 3 类商品信息..."),
                                     QStringLiteral("正在获取第 4 类商品信息..."),
                                     QStringLiteral("正在清理已申请过的商品信息..."),
                                     QString(),
                                     QStringLiteral("排序完毕！"),
                                     QString()};
    QCOMPARE(logLines(window), expectedLog);
    // Rows added in order of arrival would put 甲 last, and with equal prices the sort would leave
    // it there.
    QCOMPARE(column(window.tableWidget, 0),
             QStringList({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"),
                          QStringLiteral("丁")}));
}

// Shows both that the requests run side by side and that a stop cuts all of them short. No answer
// is due for 1,000 seconds, so a thread that ends within five seconds can only have ended through
// the stop.
void TestFetch::stopWithEveryCategoryInFlight()
{
    QJsonObject silent = answer(categoryBody({}));
    silent[QStringLiteral("delay_ms")] = 1000000;
    FakeStore::setRoutes(QJsonObject{{pathFor("3"), silent},
                                     {pathFor("1"), silent},
                                     {pathFor("2"), silent},
                                     {pathFor("4"), silent}});
    MainWindow &window = mainWindow();
    window.filtrated_items = {
        ProductRow(QStringLiteral("旧"), Price(), QString(), QString(), QString(), QString())};
    window.display();
    window.textBrowser->clear();
    window.pushButton_3->click();

    // All four are asked for at once: none waits for the silent one before it.
    const auto categoryRequests = [](const QVector<FakeStore::Request> &rs) {
        // count_if() returns a wider integer type; the cast gives QCOMPARE the int it needs next
        // to the plain 4.
        return static_cast<int>(
            std::count_if(rs.begin(), rs.end(), [](const FakeStore::Request &r) {
                return r.path.contains(QStringLiteral("getFreeTabData"));
            }));
    };
    // Stopping earlier would prove less: the four requests have to be on record before the stop is
    // sent.
    QCOMPARE(categoryRequests(FakeStore::waitForRequests(
                 [&](const QVector<FakeStore::Request> &rs) { return categoryRequests(rs) == 4; },
                 10000)),
             4);

    window.get_thread.get()->stop();
    QTRY_VERIFY_WITH_TIMEOUT(finished(window), 5000);
    // Gives a line or row sent after the stop by mistake the time to show up.
    QTest::qWait(50);
    // Nothing after the stop: no failure lines, no rows.
    QCOMPARE(logLines(window), QStringList{QStringLiteral("正在获取第 1 类商品信息...")});
    QCOMPARE(column(window.tableWidget, 0), QStringList{QStringLiteral("旧")});
}

// Fetches twice and then shows two pictures, comparing the client ports the store saw. A request
// on a port that the first fetch had not used means a new connection. If the first fetch used
// ports 5001 and 5002, a second one on 5002 alone passes, while one on 5003 fails.
void TestFetch::repeatedFetchAndPicturesOpenNoConnection()
{
    FakeStore::writeFile(QStringLiteral("red.png"), imageOf(Qt::red, "PNG"));
    FakeStore::writeFile(QStringLiteral("green.png"), imageOf(Qt::green, "PNG"));
    const QJsonObject list = answer(
        categoryBody({offered(QStringLiteral("甲"), QStringLiteral("5"), QStringLiteral("1"))}));
    FakeStore::setRoutes(
        QJsonObject{{pathFor("3"), list},
                    {pathFor("1"), list},
                    {pathFor("2"), list},
                    {pathFor("4"), list},
                    {QStringLiteral("/red.png"),
                     QJsonObject{{QStringLiteral("body_file"), QStringLiteral("red.png")}}},
                    {QStringLiteral("/green.png"),
                     QJsonObject{{QStringLiteral("body_file"), QStringLiteral("green.png")}}}});
    // The embedded browser talks to the same store on connections of its own:
    // a connection is told by the client's port of the requests it carried.
    const auto portsOf = [](const QVector<FakeStore::Request> &requests, const QString &part) {
        QSet<int> ports;
        for (const FakeStore::Request &r : requests) {
            if (r.path.contains(part))
                ports.insert(r.port);
        }
        return ports;
    };
    MainWindow &window = mainWindow();
    window.pushButton_3->click();
    waitForFetch(window);
    // One product from each of the four categories, which shows that all four requests succeeded
    // before their ports are compared.
    QCOMPARE(window.tableWidget->rowCount(), 4);
    const QSet<int> opened = portsOf(FakeStore::requests(), QStringLiteral("getFreeTabData"));
    QVERIFY(!opened.isEmpty());

    // Without this the second set would contain the ports of the first fetch as well and say
    // nothing about the second.
    FakeStore::clearRequests();
    window.pushButton_3->click();
    waitForFetch(window);
    QCOMPARE(window.tableWidget->rowCount(), 4);
    const QSet<int> again = portsOf(FakeStore::requests(), QStringLiteral("getFreeTabData"));
    // The size is checked too, because an empty set minus anything is empty: with no request
    // recorded the second condition alone would pass.
    QVERIFY2(again.size() > 0 && (again - opened).isEmpty(), "a repeated fetch made a connection");

    // The pictures, on this thread, go on the connections that the fetch left open.
    window.filtrated_items = {TestCatalogue::row(QStringLiteral("红"), QStringLiteral("1"),
                                                 FakeStore::origin() + QStringLiteral("/red.png"),
                                                 QStringLiteral("1")),
                              TestCatalogue::row(QStringLiteral("绿"), QStringLiteral("1"),
                                                 FakeStore::origin() + QStringLiteral("/green.png"),
                                                 QStringLiteral("1"))};
    // Shows the two pictures in place of the fetched rows; selecting a row loads its picture.
    window.display();
    window.tableWidget->selectRow(0);
    // Read straight after the selection, without a wait: the picture is in the label by the time
    // selectRow() returns.
    QCOMPARE(window.label->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0), QColor(Qt::red));
    window.tableWidget->selectRow(1);
    QCOMPARE(window.label->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0), QColor(Qt::green));
    // The record still holds the second fetch, so the pictures are picked out by ".png". They are
    // compared with the ports of the first fetch, which include those of the second.
    const QSet<int> pictures = portsOf(FakeStore::requests(), QStringLiteral(".png"));
    QVERIFY2(pictures.size() > 0 && (pictures - opened).isEmpty(),
             "a picture click made a connection");
}

// Runs the include filter, the exclude filter and both sort orders over four products. "5" and
// "5.0" are equal as prices, so a手机 and c手机耳机 also show whether the sort leaves equal rows in
// their order.
void TestFetch::filtersAndSortButtons()
{
    FakeStore::setRoutes(QJsonObject{
        {pathFor("3"),
         answer(categoryBody(
             {offered(QStringLiteral("a手机"), QStringLiteral("5"), QStringLiteral("1")),
              offered(QStringLiteral("b耳机"), QStringLiteral("3"), QStringLiteral("2")),
              offered(QStringLiteral("c手机耳机"), QStringLiteral("5.0"), QStringLiteral("3")),
              offered(QStringLiteral("d手机壳"), QStringLiteral("3"), QStringLiteral("4"))}))}});
    MainWindow &window = mainWindow();
    GuiTest::tickCategories(window, {window.checkBox_4});
    // One keyword to a line. Each keyword collects its matches in turn, so a product that matches
    // both is listed twice. The check boxes below switch the two filters on.
    window.textEdit->setPlainText(QStringLiteral("手机\n耳机"));
    window.checkBox->setChecked(true);
    window.textEdit_2->setPlainText(QStringLiteral("壳"));
    window.checkBox_2->setChecked(true);
    window.radioButton->click(); // ascending
    window.textBrowser->clear();
    window.pushButton_3->click();
    waitForFetch(window);

    // include: 手机 group (a, c, d), then 耳机 group (b, c); exclude drops d; stable sort
    QCOMPARE(column(window.tableWidget, 0),
             QStringList({QStringLiteral("b耳机"), QStringLiteral("a手机"),
                          QStringLiteral("c手机耳机"), QStringLiteral("c手机耳机")}));
    const QStringList log = logLines(window);
    QVERIFY(log.contains(QStringLiteral("正在保留设定想要的商品信息...")));
    QVERIFY(log.contains(QStringLiteral("正在清除不想要的商品信息...")));

    // Sorts the rows at hand again without a fetch. From b, a, c, c the result must be a, c, c, b:
    // the rows at price 5 keep their order, while simply reversing the list would give c, c, a, b.
    QTest::mouseClick(window.radioButton_2, Qt::LeftButton);
    QCOMPARE(column(window.tableWidget, 0),
             QStringList({QStringLiteral("a手机"), QStringLiteral("c手机耳机"),
                          QStringLiteral("c手机耳机"), QStringLiteral("b耳机")}));

    // a removed row comes back on a click of the chosen button
    window.tableWidget->removeRow(0);
    QCOMPARE(window.tableWidget->rowCount(), 3);
    // This radio button is already checked, so clicking it changes no state and toggled() is not
    // emitted; the click itself has to cause the redraw. The fourth row can only come from the
    // list behind the table, as the table has lost it.
    QTest::mouseClick(window.radioButton_2, Qt::LeftButton);
    QCOMPARE(window.tableWidget->rowCount(), 4);
}

void TestFetch::showingAgainKeepsSelectionSetsRowHeight()
{
    // A row the user made taller is back at 30 pixels; the selection stays.
    MainWindow &window = mainWindow();
    // Three empty rows are enough, as only heights and the selection are compared.
    window.filtrated_items = ProductRows(3);
    window.display();
    window.tableWidget->selectRow(1);
    window.tableWidget->setRowHeight(0, 50);
    window.filtrated_items.append(ProductRow());
    window.display();
    QCOMPARE(window.tableWidget->rowCount(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(window.tableWidget->rowHeight(i), 30);
    // Qt keeps the current cell and the selected rows apart, so both are checked.
    QCOMPARE(window.tableWidget->currentRow(), 1);
    QVERIFY(window.tableWidget->selectionModel()->isRowSelected(1, QModelIndex()));
}

// Runs three troublesome answers in one fetch: one that is slow but alive must succeed, one
// without end must hit the size limit, and one that stays silent must hit the idle limit.
// Meanwhile the buttons must go on reacting.
void TestFetch::slowEndlessAndSilentAnswersWindowStaysUsable()
{
    // Category 1 comes slowly, in pieces over more than the idle limit in all;
    // category 2 never ends; category 3 never starts.
    const QString slowBody =
        categoryBody({offered(QStringLiteral("慢"), QStringLiteral("1"), QStringLiteral("1"))});
    // The program's limits, with 3 seconds for connecting and for a pause.
    HttpLimits limits = GetProduct::defaultLimits;
    // Changes a copy only, so the defaults stay as they are for the other tests. The limits not
    // set here keep their values, among them the 64 MB the log speaks of.
    limits.connectTimeoutMs = 3000;
    limits.idleTimeoutMs = 3000;
    QJsonObject slow = answer(slowBody);
    // 5 pauses of a second or more: past the idle limit in all
    const int pieces = limits.idleTimeoutMs / 1000 + 3;
    slow[QStringLiteral("trickle_ms")] = 1000;
    // Counts bytes, not characters, as 慢 takes three bytes in UTF-8. The division rounds down, so
    // a small remainder may form one more piece but never one fewer.
    slow[QStringLiteral("trickle_bytes")] = slowBody.toUtf8().size() / pieces;
    QJsonObject endless = answer(QString());
    endless[QStringLiteral("endless")] = true;
    QJsonObject silent = answer(categoryBody({}));
    silent[QStringLiteral("delay_ms")] = 1000000;
    FakeStore::setRoutes(
        QJsonObject{{pathFor("3"), slow}, {pathFor("1"), endless}, {pathFor("2"), silent}});
    MainWindow &window = mainWindow();
    // Has to be set before the click that starts the fetch.
    window.fetchLimits = limits;
    GuiTest::tickCategories(window, {window.checkBox_4, window.checkBox_5, window.checkBox_6});
    window.textBrowser->clear();
    window.pushButton_3->click();

    // the interface thread goes on; a second start is refused
    QTRY_VERIFY(window.get_thread.get() && window.get_thread.get()->isRunning());
    QElapsedTimer clock;
    clock.start();
    // Both buttons are pressed while the fetch runs. Each must log the refusal, which is why two
    // are counted, and return at once; a button that waited for the thread would take longer than
    // the second allowed.
    window.pushButton_3->click();
    window.pushButton_4->click();
    QVERIFY(clock.elapsed() < 1000);
    QCOMPARE(
        window.textBrowser->toPlainText().count(QStringLiteral("当前任务尚未完成，请稍后再试！")),
        2);

    // Much longer than the idle limit, since the endless answer has to deliver 64 MB before it is
    // refused.
    QTRY_VERIFY_WITH_TIMEOUT(finished(window), 90000);
    QTest::qWait(50);
    QVERIFY(clock.elapsed() >= limits.idleTimeoutMs);
    const QStringList log = logLines(window);
    QVERIFY2(!log.contains(QStringLiteral("第 1 类商品信息获取失败：超时")),
             qPrintable(log.join(QLatin1Char('|'))));
    QVERIFY2(log.contains(QStringLiteral("第 2 类商品信息获取失败：内容过大（超过 64 MB）")),
             qPrintable(log.join(QLatin1Char('|'))));
    QVERIFY2(log.contains(QStringLiteral("第 3 类商品信息获取失败：超时（3 秒未收到数据）")),
             qPrintable(log.join(QLatin1Char('|'))));
    // The row 慢 needs the slow answer to have been read to its end, and the two failed categories
    // add none.
    QCOMPARE(column(window.tableWidget, 0), QStringList{QStringLiteral("慢")});
}

// Keeps the text shown apart from the text stored: table and log get a shortened name, while the
// working list keeps all ten million characters. At three bytes each the answer stays below the 64
// MB limit of a fetch.
void TestFetch::longTextsAreShownBounded()
{
    // A name of ten million characters, 30 MB of answer.
    constexpr int length = 10 * 1000 * 1000;
    const QString head =
        QStringLiteral("getFreeTabData({\"data\":{\"productBriefInfoDTOList\":[{\"applyId\":0,"
                       "\"productName\":\"");
    const QString tail =
        QStringLiteral("\",\"refPrice\":\"5\",\"totalCopyNumSum\":5,\"sellPoint\":\"好\","
                       "\"productImg400\":\"//127.0.0.1:1/none.png\",\"productId\":77}]}})");
    // The store builds the answer from prefix, repeated body and suffix, so the route itself stays
    // small.
    FakeStore::setRoutes(
        QJsonObject{{pathFor("3"), QJsonObject{{QStringLiteral("prefix"), head},
                                               {QStringLiteral("body"), QStringLiteral("名")},
                                               {QStringLiteral("repeat"), length},
                                               {QStringLiteral("suffix"), tail}}}});
    MainWindow &window = mainWindow();
    // Shortens the pause of the batch run started below.
    window.batchPause = std::chrono::milliseconds(100);
    GuiTest::tickCategories(window, {window.checkBox_4});
    window.pushButton_3->click();
    waitForFetch(window);

    // The first 200 characters and an ellipsis, 201 in all. The same text is expected in the table
    // and, after the batch run, in the log.
    const QString shown = QString(200, QChar(0x540d)) + QChar(0x2026);
    QCOMPARE(window.tableWidget->rowCount(), 1);
    QCOMPARE(window.tableWidget->item(0, ProductRow::Name)->text(), shown);
    // This field and the id come after the long name in the answer, so they show that the product
    // was read to its end.
    QCOMPARE(window.tableWidget->item(0, ProductRow::SellPoint)->text(), QStringLiteral("好"));
    QCOMPARE(window.tableWidget->item(0, ProductRow::Id)->text(), QStringLiteral("77"));
    // The working list keeps the whole name: the filters see all of it.
    QCOMPARE(window.filtrated_items.at(0).name().size(), length);

    window.textBrowser->clear();
    window.pushButton_4->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        window.textBrowser->toPlainText().contains(QStringLiteral("结束工作！")), 30000);
    // Compares the whole log, so the full name cannot have slipped in anywhere else.
    QCOMPARE(window.textBrowser->toPlainText(), QStringLiteral("开始批量申请操作\n\n\n开始申请：") +
                                                    shown + QStringLiteral("\n\n结束工作！"));
}

// Each row gives, in the order of the columns, the bytes to serve, extra settings for the route,
// an address, the expected look of the label and the expected log line. Rows with bytes have them
// served as pic.bin; rows without bytes describe their answer through the route.
void TestFetch::preview_data()
{
    // What the store answers for the picture, written to the store as pic.bin
    // unless the route says otherwise; {dir} stands for the working directory.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QJsonObject>("route");
    QTest::addColumn<QString>("address"); // empty: the route's
    // "shown": a green picture; "blank"; "kept": the previous product's red one
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("log"); // the one log line, by its start; empty: none

    // An empty route adds nothing to what preview() sets itself. The empty string below serves
    // both as "use the address of the route" and as "no log line".
    const QJsonObject plain;
    const QString none;
    // 1 by 1, one green colour.
    const QByteArray gif = QByteArray::fromHex("47494638396101000100800000"
                                               "00ff00000000"
                                               "2c00000000010001000002024401003b");
    QTest::newRow("PNG") << imageOf(Qt::green, "PNG") << plain << none << "shown" << none;
    QTest::newRow("JPEG") << imageOf(Qt::green, "JPEG") << plain << none << "shown" << none;
    QTest::newRow("BMP") << imageOf(Qt::green, "BMP") << plain << none << "shown" << none;
    QTest::newRow("GIF") << gif << plain << none << "shown" << none;
    QTest::newRow("not an image") << QByteArray("not an image") << plain << none << "blank" << none;

    // Pictures are photographs: SVG is not one, however it would draw.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"8\" "
                           "height=\"8\">%1</svg>";
    // Works on a copy, because replace() changes the array it is called on and the template is
    // needed again. preview() serves every row as image/png, so the header gives no hint that this
    // is SVG.
    QTest::newRow("SVG") << QByteArray(svg).replace(
                                "%1", "<rect width=\"8\" height=\"8\" fill=\"#00ff00\"/>")
                         << plain << none << "blank" << none;
    // The file named here exists and is green: were the SVG drawn with its link followed, the
    // label would show a picture instead of staying blank.
    QTest::newRow("SVG showing a local file")
        << QByteArray(svg).replace(
               "%1", "<image width=\"8\" height=\"8\" xlink:href=\"{dir}/green.png\"/>")
        << plain << none << "blank" << none;
    // Opening a named pipe waits for a writer that never comes.
    QTest::newRow("SVG naming a named pipe")
        << QByteArray(svg).replace(
               "%1", "<image width=\"8\" height=\"8\" xlink:href=\"{dir}/pipe.png\"/>")
        << plain << none << "blank" << none;
    // 64 MB of SVG in a few hundred KB.
    QTest::newRow("SVGZ bomb")
        << QByteArray()
        << QJsonObject{{QStringLiteral("prefix"),
                        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" "
                                       "height=\"8\"><!--")},
                       {QStringLiteral("body"), QStringLiteral("                ")},
                       {QStringLiteral("repeat"), 4 * 1024 * 1024},
                       {QStringLiteral("suffix"),
                        QStringLiteral("--><rect width=\"8\" height=\"8\" fill=\"#00ff00\"/>"
                                       "</svg>")},
                       {QStringLiteral("gzip"), true}}
        << none << "blank" << none;

    // A few dozen KB that would unpack to 256 million pixels: refused unread,
    // and not the previous product's picture either.
    QImage huge(16000, 16000, QImage::Format_Mono);
    // At one bit a pixel the image takes 32 MB here, and being uniform it compresses to very
    // little.
    huge.fill(0);
    QByteArray bomb;
    QBuffer bombBuffer(&bomb);
    bombBuffer.open(QIODevice::WriteOnly);
    huge.save(&bombBuffer, "PNG");
    QTest::newRow("PNG of 16000 by 16000 pixels")
        << bomb << plain << none << "blank"
        << QStringLiteral("商品图片过大（16000×16000 像素），不予显示");

    // Decoders run in the helper: a fault there stops the helper, not the
    // window, which waits for it a fixed time at most.
    const Expected<QHash<QString, QByteArray>> made =
        TestPictures::generate({QStringLiteral("ztxt-bomb"), QStringLiteral("jpeg-scans"),
                                QStringLiteral("png16-4096"), QStringLiteral("png8-4096")});
    // If the generator fails this is an empty hash. The check on the size then catches both a
    // failed run and a missing picture, and ends the function before any row is built on empty
    // bytes.
    const QHash<QString, QByteArray> generated = made.valueOr({});
    QVERIFY2(generated.size() == 4, qPrintable(QStringLiteral("pictures.py: ") + reasonOf(made)));
    // Built from the waiting time the preview itself uses, so the expected text follows when that
    // constant changes.
    const QString stopped = CatalogueMessages::pictureStopped(PicturePreview::waitMs);
    // Reading the size alone inflates every text chunk: gigabytes in all.
    QTest::newRow("PNG with 999 zTXt chunks of 1.2 MB")
        << generated.value(QStringLiteral("ztxt-bomb")) << plain << none << "blank"
        << QStringLiteral("商品图片解码");
    // Expects the exact message for a stopped decoder, since decoding this picture is meant to
    // outlast the waiting time.
    QTest::newRow("progressive JPEG of 10,000 scans")
        << generated.value(QStringLiteral("jpeg-scans")) << plain << none << "blank" << stopped;
    // Within the pixel limit: shown when decoded in time, else stopped.
    QTest::newRow("PNG of 4096 by 4096, 16 bits a channel")
        << generated.value(QStringLiteral("png16-4096")) << plain << none << "shown or stopped"
        << stopped;
    // How fast the machine decodes decides the outcome, so both are accepted; preview() settles
    // which one applies once the label can be seen.
    QTest::newRow("PNG of 4096 by 4096, 8 bits a channel")
        << generated.value(QStringLiteral("png8-4096")) << plain << none << "shown or stopped"
        << stopped;

    // WebP needs a reader plugin (qt5-image-formats-plugins); without it the
    // log says why the preview stays blank.
    if (QImageReader::supportedImageFormats().contains("webp")) {
        QTest::newRow("WebP") << imageOf(Qt::green, "WEBP") << plain << none << "shown" << none;
    } else {
        // The header contains zero bytes, so its length of 20 is given explicitly; a plain literal
        // would end at the first of them. With 24 more zero bytes the file has 44, which fits its
        // own size fields: 0x18 = 24 for the chunk and 0x24 = 36 for all that follows the first
        // eight bytes.
        QTest::newRow("WebP without its reader")
            << QByteArray("RIFF\x24\0\0\0WEBPVP8L\x18\0\0\0", 20) + QByteArray(24, '\0') << plain
            << none << "blank"
            << CatalogueMessages::pictureFormatUnreadable(QStringLiteral("webp"));
    }

    // A network failure leaves the preview as it was and says so.
    QTest::newRow("nothing listening")
        << QByteArray() << plain << QStringLiteral("https://127.0.0.1:1/x.png") << "kept"
        << QStringLiteral("商品图片下载失败");
    // A download that the program's own limits refuse blanks it.
    const QString tooLarge = QStringLiteral("商品图片下载失败：内容过大（超过 8 MB）");
    QTest::newRow("endless body") << QByteArray() << QJsonObject{{QStringLiteral("endless"), true}}
                                  << none << "blank" << tooLarge;
    // Finite, unlike the row before, but past the 8 MB limit by a megabyte.
    QTest::newRow("9 MB answer") << QByteArray()
                                 << QJsonObject{{QStringLiteral("body"), QStringLiteral("x")},
                                                {QStringLiteral("repeat"), 9 * 1024 * 1024}}
                                 << none << "blank" << tooLarge;
    // The answer would be a valid red picture, so a blank label shows that it was given up and not
    // merely unreadable.
    QTest::newRow("answer after the time limit")
        << QByteArray()
        << QJsonObject{{QStringLiteral("body_file"), QStringLiteral("red.png")},
                       {QStringLiteral("delay_ms"), 12000}}
        << none << "blank" << QStringLiteral("商品图片下载失败：超时");
}

// Shows a red picture first and then the one under test, so that "kept", "blank" and "shown" can
// be told apart by the label alone. Memory is measured around the second selection, and the log
// must hold either the one expected line or nothing.
void TestFetch::preview()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QJsonObject, route);
    QFETCH(QString, address);
    QFETCH(QString, outcome);
    QFETCH(QString, log);

    const QString dir = QDir::currentPath();
    // Made by the first row that runs and reused by the later ones. The pipe below is tested for
    // first as well, since mkfifo() fails on an existing name.
    QVERIFY(QFile::exists(dir + QStringLiteral("/green.png")) ||
            writeLocal(dir + QStringLiteral("/green.png"), imageOf(Qt::green, "PNG")));
    if (!QFile::exists(dir + QStringLiteral("/pipe.png")))
        QCOMPARE(::mkfifo(qPrintable(dir + QStringLiteral("/pipe.png")), 0600), 0);
    FakeStore::writeFile(QStringLiteral("red.png"), imageOf(Qt::red, "PNG"));
    // Rows without bytes keep the body their route describes; setting body_file for them would
    // replace it. The marker {dir} turns into the real directory here, because it is known only at
    // run time.
    if (!bytes.isEmpty()) {
        FakeStore::writeFile(QStringLiteral("pic.bin"), bytes.replace("{dir}", dir.toUtf8()));
        route[QStringLiteral("body_file")] = QStringLiteral("pic.bin");
    }
    // Replaces the headers of every row, whatever its bytes really are.
    route[QStringLiteral("headers")] =
        QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("image/png")}};
    FakeStore::setRoutes(
        QJsonObject{{QStringLiteral("/red.png"),
                     QJsonObject{{QStringLiteral("body_file"), QStringLiteral("red.png")}}},
                    {QStringLiteral("/pic"), route}});

    MainWindow &window = mainWindow();
    QCOMPARE(window.label->text(), QStringLiteral("点击商品列表查看"));
    // Row 0 is the red picture, row 1 the one under test, which uses the address of the table of
    // data if that gives one.
    window.filtrated_items = {
        TestCatalogue::row(QStringLiteral("红"), QStringLiteral("1"),
                           FakeStore::origin() + QStringLiteral("/red.png"), QStringLiteral("1")),
        TestCatalogue::row(QStringLiteral("试"), QStringLiteral("1"),
                           address.isEmpty() ? FakeStore::origin() + QStringLiteral("/pic")
                                             : address,
                           QStringLiteral("1"))};
    window.display();
    window.tableWidget->selectRow(0);
    // The overload that returns a copy, so this image stays red when the label changes.
    const QImage red = window.label->pixmap(Qt::ReturnByValue).toImage();
    QVERIFY2(!red.isNull(), qPrintable(window.textBrowser->toPlainText()));
    QCOMPARE(red.pixelColor(0, 0), QColor(Qt::red));
    QVERIFY(window.label->hasScaledContents());
    QVERIFY(window.label->text().isEmpty());

    // From here on the log holds only what the second picture causes.
    window.textBrowser->clear();
    // Sets the peak back to what is in use now; otherwise an earlier, higher peak would hide the
    // growth caused by the next picture.
    QVERIFY(TestPictures::resetPeakMemory());
    const qint64 kept = TestPictures::memoryKb("VmRSS");
    const qint64 peak = TestPictures::memoryKb("VmHWM");
    // Loading and decoding, or giving up, are over when this returns. The memory is therefore read
    // right after it, before the copies made further down can add to it.
    window.tableWidget->selectRow(1);
    // Whatever the picture, the window holds no more than the download did.
    const qint64 peakGrowth = TestPictures::memoryKb("VmHWM") - peak;
    const qint64 keptGrowth = TestPictures::memoryKb("VmRSS") - kept;
    // The values are in KB, so the bounds are 48 MB at the peak and 16 MB afterwards. Decoding
    // 4096 by 4096 pixels at four bytes each inside this process would take 64 MB and break the
    // first one.
    QVERIFY2(
        peakGrowth < 48 * 1024 && keptGrowth < 16 * 1024,
        qPrintable(QStringLiteral("peak +%1 KB, kept +%2 KB").arg(peakGrowth).arg(keptGrowth)));

    const QImage shown = window.label->pixmap(Qt::ReturnByValue).toImage();
    const QString text = window.textBrowser->toPlainText();
    if (outcome == QLatin1String("shown or stopped")) {
        // No picture means the decoder was stopped, and the log must say exactly that. Otherwise
        // the row is treated as "shown", which also requires an empty log.
        if (shown.isNull()) {
            QCOMPARE(text, log);
            return;
        }
        outcome = QStringLiteral("shown");
        log.clear();
    }
    if (outcome == QLatin1String("blank")) {
        QVERIFY(shown.isNull());
    } else {
        QVERIFY(!shown.isNull());
        const QColor pixel = shown.pixelColor(0, 0);
        const QColor expected = outcome == QLatin1String("kept") ? Qt::red : Qt::green;
        // JPEG is lossy: near the colour is the colour.
        QVERIFY2(qAbs(pixel.red() - expected.red()) < 16 &&
                     qAbs(pixel.green() - expected.green()) < 16 &&
                     qAbs(pixel.blue() - expected.blue()) < 16,
                 qPrintable(pixel.name()));
    }
    if (log.isEmpty()) {
        QVERIFY2(text.isEmpty(), qPrintable(text));
    } else {
        // A single line without a line break: the expected text is only the start of it, so a
        // second message would go unnoticed otherwise.
        QCOMPARE(text.count(QLatin1Char('\n')), 0);
        QVERIFY2(text.startsWith(log), qPrintable(text));
    }
}

// Closes the window while a request is waiting for an answer that is two minutes away. It has to
// run last, as the event loop the other tests rely on has ended afterwards.
void TestFetch::closingTheWindowDuringFetchEndsTheProgram()
{
    QJsonObject silent = answer(categoryBody({}));
    silent[QStringLiteral("delay_ms")] = 120000;
    FakeStore::setRoutes(QJsonObject{{pathFor("3"), silent}});
    MainWindow &window = mainWindow();
    // Only a visible window counts when Qt decides that the last one has been closed.
    window.show();
    GuiTest::tickCategories(window, {window.checkBox_4});
    window.pushButton_3->click();
    // The request must have reached the store before the window closes, or there would be nothing
    // to abort. Waiting in steps of 100 ms lets the event loop run in between.
    QTRY_VERIFY(FakeStore::waitForRequests(
                    [](const QVector<FakeStore::Request> &rs) {
                        return std::any_of(rs.begin(), rs.end(), [](const FakeStore::Request &r) {
                            return r.path == pathFor("3");
                        });
                    },
                    100)
                    .size() > 0);
    QVERIFY(window.get_thread.isRunning());

    // Closing the last window ends the event loop; the fetch is stopped on the
    // way out, its request aborted, instead of being waited for.
    const qint64 elapsed = GuiTest::closeAndRunToEnd(window);
    QVERIFY(window.get_thread.get()->isFinished());
    QVERIFY2(elapsed < 5000, "the fetch was waited for instead of stopped");
}

// Provides main() with a QApplication. The class is declared in a .cpp file, so the output of moc
// has to be included below it.
QTEST_MAIN(TestFetch)
#include "tst_fetch.moc"
