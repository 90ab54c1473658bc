// Applications in the embedded browser: the page scripts, the row menu and the
// batch, against the fake store's trial pages.
#include "app/main.h"
#include "app/storeaddress.h"
#include "apply/applyproduct.h"
#include "login/mywebengineview.h"
#include "tests/support/catalogue.h"
#include "tests/support/fakestore.h"
#include "tests/support/guitest.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <csignal>

// Drives the main window and judges the result by three traces: the requests the fake store has
// seen, the text of the log and the address the page view asks for. Served pages report a click as
// a request to /__click, which clicks() sorts into a list that tests compare with the expected
// one. init() empties routes, requests and opened addresses, so counts start from zero. Tests that
// load a page of their own first let the sign-in load finish, or its loadFinished would be taken
// for theirs. Checks that something does not happen are preceded by a fixed wait, so that a late
// event would still be seen.
class TestApply : public WindowFixture
{
    Q_OBJECT

public Q_SLOTS:
    // QDesktopServices calls this by name through the meta-object once it is registered as a
    // handler, so it has to stay a slot taking one QUrl. Being public keeps it out of the private
    // slots that Qt Test runs as tests.
    void openUrl(const QUrl &url) { opened << url; }

private Q_SLOTS:
    void init();
    void noScriptsBeforeFirstApplication();
    void firstApplicationClicksEachButtonOnce();
    void laterApplicationsDoNotMultiplyClicks();
    void failedLoadRunsNoScriptsAndSaysWhy_data();
    void failedLoadRunsNoScriptsAndSaysWhy();
    void unknownSchemeLinkStartsNothing();
    void missingElementLogsNothing();
    void rowMenu_data();
    void rowMenu();
    void batchAppliesWorkingListInOrder();
    void pageDialogsNeitherOpenNorHoldTheBatch();
    void endlessAlertsKeepTheLogBounded();
    void emptyBatch();
    // ends the event loop: keep it last
    void closingTheWindowDuringBatchEndsTheProgram();

private:
    // Addresses that reached openUrl() during the current test; the link test expects it to stay
    // empty.
    QList<QUrl> opened;
};

namespace {

// An unreadable or missing file gives an empty array, not an error, so a polling caller can go on
// asking until the file appears. It also reads /proc entries, which report a size of zero but
// still have content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Click
{
    // The whole class attribute of the clicked element, spaces included.
    QString cls;
    // Path and query of the page the click was made on, such as "/sy_content.html?productId=100".
    QString page;
    int n; // the click's number on its page
};

// The clicks reported so far, in the order they were made. Reports travel on
// separate connections, so their arrival order proves nothing: the follow-up
// page's clicks come after the trial page's, and each page numbers its own.
QVector<Click> clicks()
{
    QVector<Click> list;
    for (const auto &r : FakeStore::requests()) {
        if (!r.path.startsWith(QStringLiteral("/__click?")))
            continue;
        // The recorded path carries its query, so it parses as a relative address and query()
        // yields what follows the "?".
        const QUrlQuery query(QUrl(r.path).query());
        // Values arrive percent-encoded; full decoding turns "applyIt%20bottomApply" back into the
        // text that the constants below hold.
        list.append({query.queryItemValue(QStringLiteral("cls"), QUrl::FullyDecoded),
                     query.queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded),
                     query.queryItemValue(QStringLiteral("n")).toInt()});
    }
    // Separates the two pages of one application: the click numbers restart on the second, so the
    // number alone cannot order them.
    const auto followUp = [](const Click &c) {
        return c.page.startsWith(QStringLiteral("/order_confirm"));
    };
    // false sorts before true, so trial page clicks 1 and 2 come ahead of click 1 of the order
    // page: (false,1), (false,2), (true,1). Clicks of several applications share these keys and
    // are grouped by key, not by application; with ties, the stable sort keeps arrival order.
    std::stable_sort(list.begin(), list.end(), [&](const Click &a, const Click &b) {
        return std::make_pair(followUp(a), a.n) < std::make_pair(followUp(b), b.n);
    });
    return list;
}

// The classes in the order of clicks(), so that number, kind and sequence of the clicks can be
// checked in a single comparison.
QStringList clickClasses()
{
    QStringList classes;
    for (const Click &c : clicks())
        classes << c.cls;
    return classes;
}

// The class attributes of the three elements clicked in one application, in the order of the
// clicks. They are compared as whole strings, so "applyIt bottomApply" must keep both names and
// their order.
const QString houseShop = QStringLiteral("house_shop");
const QString applyIt = QStringLiteral("applyIt bottomApply");
const QString submit = QStringLiteral("fixed_order_submit");

// Call this before the window's first load can end: the spy notices just those signals emitted
// after it is made. On a timeout QVERIFY marks the test as failed but returns from this helper
// alone, and the caller runs on.
void waitForSignIn(MainWindow &window)
{
    QSignalSpy loaded(window.web->page(), &QWebEnginePage::loadFinished);
    QVERIFY(loaded.wait(20000));
}

// Waits until the three clicks of one application have come in, then a little
// more, so that any extra click would have arrived too.
void waitForClicks(int count)
{
    // The count is a total since the requests were last cleared. The test is ">=" because surplus
    // clicks should end the wait too and then be caught by the caller's exact comparison.
    QTRY_VERIFY_WITH_TIMEOUT(clicks().size() >= count, 20000);
    QTest::qWait(1500);
}

// Rows whose picture nobody answers for.
const QString noPicture = QStringLiteral("https://127.0.0.1:1/none.png");

} // namespace

// Qt Test calls this before each test function and each data row. It hides the fixture's slot of
// the same name, hence the explicit call. Routes left by the previous test would otherwise replace
// the store's own pages.
void TestApply::init()
{
    WindowFixture::init();
    FakeStore::setRoutes({});
    FakeStore::clearRequests();
    opened.clear();
}

void TestApply::noScriptsBeforeFirstApplication()
{
    MainWindow &window = mainWindow();
    window.show();
    waitForSignIn(window);
    // Made after the sign-in load, so that the wait below ends with the trial page and not with
    // the earlier load.
    QSignalSpy loaded(window.web->page(), &QWebEnginePage::loadFinished);
    window.web->page()->load(
        QUrl(FakeStore::origin() + QStringLiteral("/sy_content.html?productId=1")));
    QVERIFY(loaded.wait(20000));
    QTest::qWait(1500);
    // The page opened here is a trial page with the usual elements, but apply() has not been
    // called yet, so nothing may be clicked on it.
    QVERIFY(clicks().isEmpty());
}

void TestApply::firstApplicationClicksEachButtonOnce()
{
    MainWindow &window = mainWindow();
    window.show();
    waitForSignIn(window);
    // Whatever sign-in wrote is dropped, because the last check compares the entire log text.
    window.textBrowser->clear();
    window.apply(QStringLiteral("100"), QStringLiteral("耳机"));
    // No events are processed between apply() and these checks, so zoom and requested address must
    // already be set when apply() returns.
    QCOMPARE(window.web->page()->zoomFactor(), 0.95);
    QCOMPARE(window.web->page()->requestedUrl(),
             QUrl(StoreAddress::trialPage(StoreHosts::current(), QStringLiteral("100"))));
    QVERIFY(window.web->page()->requestedUrl().toString().endsWith(
        QStringLiteral("/sy_content.html?productId=100")));

    waitForClicks(3);
    const QVector<Click> seen = clicks();
    QCOMPARE(clickClasses(), QStringList({houseShop, applyIt, submit}));
    // The first click belongs to the trial page and the third to the order page that the second
    // one leads to, with the product id carried along in both addresses.
    QCOMPARE(seen[0].page, QStringLiteral("/sy_content.html?productId=100"));
    QCOMPARE(seen[2].page, QStringLiteral("/order_confirm.html?productId=100"));
    QCOMPARE(window.textBrowser->toPlainText(), QStringLiteral("\n开始申请：耳机"));
}

void TestApply::laterApplicationsDoNotMultiplyClicks()
{
    MainWindow &window = mainWindow();
    window.show();
    waitForSignIn(window);
    // If each application added its scripts again, the second would click twice and the total
    // would overshoot. The expected totals are 3, 6 and 9, and the exact check after the loop
    // catches any surplus from an earlier round.
    for (int i = 1; i <= 3; ++i) {
        window.apply(QString::number(i), QStringLiteral("p%1").arg(i));
        waitForClicks(3 * i);
    }
    QCOMPARE(clicks().size(), 9);

    // one more completed load, opened by hand: still one click of each
    FakeStore::clearRequests();
    // Opened without apply(), as in noScriptsBeforeFirstApplication, but now clicks are expected:
    // once an application has been made, the scripts run on later loads as well.
    window.web->page()->load(
        QUrl(FakeStore::origin() + QStringLiteral("/sy_content.html?productId=7")));
    waitForClicks(3);
    QCOMPARE(clickClasses(), QStringList({houseShop, applyIt, submit}));
}

void TestApply::failedLoadRunsNoScriptsAndSaysWhy_data()
{
    // Where "applyIt bottomApply" leads; empty: nowhere, the load is stopped
    // instead. {port}: the store's.
    QTest::addColumn<QString>("leadsTo");
    // The log line, by its start.
    QTest::addColumn<QString>("failed");
    QTest::newRow("load stopped") << QString()
                                  << QStringLiteral(
                                         "页面加载失败：127.0.0.1（页面未能加载），未执行点击");
    // A failed load under the clicked element: clicking again would start it
    // again, without end.
    QTest::newRow("download under the clicked element")
        << QStringLiteral("/file.zip")
        << QStringLiteral("页面加载失败：127.0.0.1（页面未能加载），未执行点击");
    // The engine sends *.localhost to this machine; the store's certificate
    // names localhost only.
    QTest::newRow("certificate not for the host")
        << QStringLiteral("https://shop.localhost:{port}/x")
        << QStringLiteral("页面加载失败：shop.localhost（证书无效：");
}

// Two ways to a failed load. With an empty leadsTo, an ordinary application comes first, then a
// page whose load is stopped, on which no click may happen. Otherwise the trial page itself is
// replaced, and its second element leads to the failing address; the page stays in place, so its
// three clicks are counted there.
void TestApply::failedLoadRunsNoScriptsAndSaysWhy()
{
    QFETCH(QString, leadsTo);
    QFETCH(QString, failed);
    const bool stopped = leadsTo.isEmpty();
    leadsTo.replace(QLatin1String("{port}"), qEnvironmentVariable("FAKESTORE_PORT"));
    // The page's elements are there, but a picture never arrives; stopping the
    // load makes it fail. Or "applyIt bottomApply" leads to a load that fails.
    const QString page =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><script>"
            "var n=0;function report(el){fetch('/__click?cls='+encodeURIComponent(el.className)+"
            "'&page=s&n='+(++n),"
            "{keepalive:true});return false;}</script></head><body>"
            "<a class=\"house_shop\" onclick=\"return report(this)\">a</a>"
            "<a class=\"applyIt bottomApply\" onclick=\"report(this);%1return false;\">b</a>"
            "<a class=\"fixed_order_submit\" onclick=\"return report(this)\">c</a>%2"
            "</body></html>")
            .arg(stopped ? QString() : QStringLiteral("location.href='%1';").arg(leadsTo),
                 stopped ? QStringLiteral("<img src=\"/never.png\">") : QString());
    // In this page, keepalive lets a click's report outlive the navigation that the same handler
    // starts, and returning false keeps the link from acting on its own.
    const QJsonObject html = FakeStore::page(page);
    // The attachment header makes the zip a download instead of a page. The picture's delay of
    // 600000 ms is ten minutes, far beyond the 20-second waits below, so the load stays open until
    // it is stopped.
    QJsonObject routes{
        {QStringLiteral("/stalled.html"), html},
        {QStringLiteral("/file.zip"),
         QJsonObject{
             {QStringLiteral("body"), QStringLiteral("PK")},
             {QStringLiteral("headers"),
              QJsonObject{{QStringLiteral("Content-Type"), QStringLiteral("application/zip")},
                          {QStringLiteral("Content-Disposition"),
                           QStringLiteral("attachment; filename=\"file.zip\"")}}}}},
        {QStringLiteral("/never.png"), QJsonObject{{QStringLiteral("delay_ms"), 600000}}}};
    // For the stopped load the store's own trial page must remain, because the opening application
    // needs its usual three clicks.
    if (!stopped)
        routes[QStringLiteral("/sy_content.html")] = html;
    FakeStore::setRoutes(routes);

    MainWindow &window = mainWindow();
    window.show();
    waitForSignIn(window);
    window.textBrowser->clear();
    window.apply(QStringLiteral("1"), QStringLiteral("x"));
    // Counts the log lines that begin with the expected text. A prefix is enough, as the
    // certificate message goes on after the part given in the data row.
    const auto failures = [&] {
        const QStringList lines = GuiTest::logLines(window);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const QString &line) { return line.startsWith(failed); });
    };

    if (!stopped) {
        // The failure text is built from the log at the moment of failing, so it shows what was
        // written instead.
        QTRY_VERIFY2_WITH_TIMEOUT(failures() == 1, qPrintable(window.textBrowser->toPlainText()),
                                  20000);
        // Time for a second round to show itself: a repeated click would bring another log line,
        // another report or another download.
        QTest::qWait(3000);
        int downloads = 0;
        // The zip may be fetched once in its own row. In the certificate row nothing points to it,
        // so the expected number there is zero.
        for (const auto &r : FakeStore::requests())
            downloads += r.path == QStringLiteral("/file.zip") ? 1 : 0;
        QCOMPARE(downloads, leadsTo == QStringLiteral("/file.zip") ? 1 : 0);
        // Each click once: the failed load ran no scripts.
        QCOMPARE(clickClasses(), QStringList({houseShop, applyIt, submit}));
    } else {
        // The first application has to be complete before the requests are cleared; a late click
        // of its own would otherwise be blamed on the stalled page.
        waitForClicks(3);
        FakeStore::clearRequests();
        // Made before load(), so that the failed end of this load cannot be missed.
        QSignalSpy loaded(window.web->page(), &QWebEnginePage::loadFinished);
        window.web->page()->load(QUrl(FakeStore::origin() + QStringLiteral("/stalled.html")));
        // Stopping makes sense once the picture has been asked for, because from then on it is
        // what holds the load open. The inner wait is limited to 100 ms, which returns control to
        // the outer loop; that loop runs events between its attempts, and the page can proceed.
        QTRY_VERIFY_WITH_TIMEOUT(!FakeStore::waitForRequests(
                                      [](const QVector<FakeStore::Request> &rs) {
                                          for (const auto &r : rs) {
                                              if (r.path == QStringLiteral("/never.png"))
                                                  return true;
                                          }
                                          return false;
                                      },
                                      100)
                                      .isEmpty(),
                                 20000);
        window.web->page()->triggerAction(QWebEnginePage::Stop);
        QVERIFY(loaded.wait(20000));
        // The signal's argument is the success flag. It must be false here, or the test would have
        // seen a finished page and proved nothing about failed ones.
        QCOMPARE(loaded.last().first().toBool(), false);
        QTest::qWait(1500);
        QVERIFY(clicks().isEmpty());
    }
    // Checked for both ways, after the waits above: the failure is logged once, neither left out
    // nor repeated.
    QCOMPARE(failures(), 1);
}

void TestApply::unknownSchemeLinkStartsNothing()
{
    // Within this process, addresses of this scheme now go to openUrl(), so an attempt to open one
    // is recorded and starts no program.
    QDesktopServices::setUrlHandler(QStringLiteral("varnick-test"), this, "openUrl");
    FakeStore::setRoutes(
        QJsonObject{{QStringLiteral("/links.html"),
                     FakeStore::page(QStringLiteral(
                         "<!DOCTYPE html><html><body style=\"margin:0\">"
                         "<a href=\"varnick-test:run\" style=\"display:block;width:300px;"
                         "height:300px\" onclick=\"fetch('/__click?cls=link&page=l&n=1',"
                         "{keepalive:true})\">run</a></body></html>"))}});
    MainWindow &window = mainWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    waitForSignIn(window);
    QSignalSpy loaded(window.web->page(), &QWebEnginePage::loadFinished);
    window.web->page()->load(QUrl(FakeStore::origin() + QStringLiteral("/links.html")));
    QVERIFY(loaded.wait(20000));
    QTest::qWait(500);

    // A real click by the user, which the engine would otherwise let through.
    QWidget *surface = window.web->focusProxy();
    // The view passes input to a child widget, its focus proxy; a click sent to the view itself
    // would not reach the page. The pointer is null as long as that widget does not exist.
    QVERIFY(surface);
    // The body has no margin and the link is a block of 300 by 300 pixels, so the point (100, 100)
    // lies on it.
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
    // The link's own report shows that the click arrived. Without this, an empty list of opened
    // addresses could just mean that the click had missed.
    QTRY_COMPARE_WITH_TIMEOUT(clicks().size(), 1, 20000);
    QTest::qWait(1500);
    // Removed before the check, since a failing QVERIFY2 returns at once and would leave the
    // handler registered for the tests that follow.
    QDesktopServices::unsetUrlHandler(QStringLiteral("varnick-test"));
    QVERIFY2(opened.isEmpty(), qPrintable(opened.value(0).toString()));
}

void TestApply::missingElementLogsNothing()
{
    // A trial page with text alone, so the click scripts find none of their elements.
    FakeStore::setRoutes(
        QJsonObject{{QStringLiteral("/sy_content.html"),
                     FakeStore::page(QStringLiteral("<html><body>售罄</body></html>"))}});
    MainWindow &window = mainWindow();
    window.show();
    waitForSignIn(window);
    window.textBrowser->clear();
    QSignalSpy loaded(window.web->page(), &QWebEnginePage::loadFinished);
    window.apply(QStringLiteral("5"), QStringLiteral("无按钮"));
    // The load may have ended already; waiting then would hold out for a second signal that does
    // not come. The count is therefore looked at first.
    QVERIFY(loaded.count() > 0 || loaded.wait(20000));
    QTest::qWait(1000);
    // The start line and nothing after it: an element that is not found is neither reported in the
    // log nor treated as a failed load.
    QCOMPARE(window.textBrowser->toPlainText(), QStringLiteral("\n开始申请：无按钮"));
    QVERIFY(clicks().isEmpty());
}

void TestApply::rowMenu_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("apply") << QStringLiteral("申请此项");
    QTest::newRow("view") << QStringLiteral("在网页中查看");
    QTest::newRow("remove") << QStringLiteral("删除此信息");
    // An empty entry stands for closing the menu without a choice; the common checks at the end of
    // rowMenu() then make sure that nothing happened.
    QTest::newRow("dismissed") << QString();
}

// Opens the menu on the second of three rows and picks the entry of the data row. Each entry has
// its own branch of checks; the conditions after them confirm that the effects of the other
// entries are absent.
void TestApply::rowMenu()
{
    QFETCH(QString, entry);
    // The desktop's opener, first on PATH: it notes its address and its
    // process id, then stays as a browser would.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString opener = bin.filePath(QStringLiteral("xdg-open"));
    {
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The address is written before the process id, so a filled .pid file means that the
        // address is complete. exec replaces the shell with sleep under the same process id, which
        // keeps the noted number valid.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >\"$0.address\"\necho $$ >\"$0.pid\"\n"
                     "exec sleep 60\n");
        // Linux refuses to execute a file that is still open for writing, so it is closed well
        // before the menu can start it.
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QByteArray oldPath = qgetenv("PATH");
    // The directory goes in front of the old value, so this xdg-open is found before an installed
    // one while other programs, sleep among them, stay reachable.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
    // A guard, because a failing check leaves the function early and later tests would inherit the
    // changed PATH.
    const auto restorePath = qScopeGuard([&oldPath] { qputenv("PATH", oldPath); });
    MainWindow &window = mainWindow();
    window.show();
    waitForSignIn(window);
    // The last argument is the product id: choosing the second row must lead to productId=200,
    // which tells it apart from its neighbours.
    window.filtrated_items = {TestCatalogue::row(QStringLiteral("甲"), QStringLiteral("3"),
                                                 noPicture, QStringLiteral("100")),
                              TestCatalogue::row(QStringLiteral("乙"), QStringLiteral("2"),
                                                 noPicture, QStringLiteral("200")),
                              TestCatalogue::row(QStringLiteral("丙"), QStringLiteral("1"),
                                                 noPicture, QStringLiteral("300"))};
    window.display();
    window.tableWidget->setCurrentCell(1, 0);
    window.textBrowser->clear();

    GuiTest::Answered menu;
    // Arranged before the signal is sent, because the menu opens and is answered while the emit is
    // running; the choices are compared right after it.
    GuiTest::chooseInNextMenu(entry, &menu);
    const QRect cell = window.tableWidget->visualItemRect(window.tableWidget->item(1, 0));
    Q_EMIT window.tableWidget->customContextMenuRequested(cell.center());
    QCOMPARE(menu.choices, QStringList({QStringLiteral("申请此项"), QStringLiteral("在网页中查看"),
                                        QStringLiteral("删除此信息")}));

    // The first column as it stands after the choice: three names, or two if the row was removed.
    QStringList names;
    for (int r = 0; r < window.tableWidget->rowCount(); ++r)
        names << window.tableWidget->item(r, 0)->text();

    if (entry == QStringLiteral("申请此项")) {
        QCOMPARE(window.textBrowser->toPlainText(), QStringLiteral("\n开始申请：乙"));
        QVERIFY(window.web->page()->requestedUrl().toString().endsWith(
            QStringLiteral("/sy_content.html?productId=200")));
    } else if (entry == QStringLiteral("在网页中查看")) {
        // The shell creates the file before echo has filled it, so the wait is for content and not
        // for mere existence.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(opener + QStringLiteral(".pid")).size() > 0, 10000);
        const QByteArray pid = fileBytes(opener + QStringLiteral(".pid")).trimmed();
        const QString proc = QStringLiteral("/proc/") + QString::fromLatin1(pid);
        // Once it is the browser, it holds only what it was given: standard
        // input from /dev/null, and nothing of the web engine's.
        QTRY_COMPARE_WITH_TIMEOUT(fileBytes(proc + QStringLiteral("/comm")).trimmed(),
                                  QByteArray("sleep"), 10000);
        // The entries are links to devices, pipes and the like. Without QDir::System those whose
        // target is no regular file or directory would be left out, and a leaked descriptor would
        // go unnoticed.
        QStringList descriptors =
            QDir(proc + QStringLiteral("/fd"))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
        const QString input = QFile::symLinkTarget(proc + QStringLiteral("/fd/0"));
        // The fourth field of stat is the parent's process id: "812 (sleep) S 1 ..." split at
        // spaces has "1" at index 3. The split works because the name "sleep" contains no space.
        const bool child =
            fileBytes(proc + QStringLiteral("/stat")).split(' ').value(3).toLongLong() ==
            QCoreApplication::applicationPid();
        ::kill(pid.toInt(), SIGKILL);
        // Everything wanted from /proc was read before the kill, and the checks come after it, so
        // a failing one leaves no sleeping process behind.
        std::sort(descriptors.begin(), descriptors.end());
        QCOMPARE(descriptors,
                 QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(input, QStringLiteral("/dev/null"));
        QVERIFY2(!child, "the browser is a child of the program");
        // The script prints each argument on a line of its own. One address with one line end
        // therefore also shows that a single argument was passed.
        QCOMPARE(fileBytes(opener + QStringLiteral(".address")),
                 StoreAddress::trialPage(StoreHosts::current(), QStringLiteral("200")).toUtf8() +
                     '\n');
        QVERIFY(fileBytes(opener + QStringLiteral(".address"))
                    .endsWith("/sy_content.html?productId=200\n"));
    } else if (entry == QStringLiteral("删除此信息")) {
        // Removing takes the row out of the table but leaves the list behind it at three entries,
        // which is why switching the view brings the row back.
        QCOMPARE(names, QStringList({QStringLiteral("甲"), QStringLiteral("丙")}));
        QCOMPARE(window.filtrated_items.size(), 3);
        QTest::mouseClick(window.radioButton_2, Qt::LeftButton); // the row comes back
        QCOMPARE(window.tableWidget->rowCount(), 3);
    }
    if (entry != QStringLiteral("删除此信息"))
        QCOMPARE(names.size(), 3);
    if (entry != QStringLiteral("在网页中查看")) {
        // An opener started by mistake would need a moment to write its file.
        QTest::qWait(500);
        QVERIFY(!QFile::exists(opener + QStringLiteral(".address")));
    }
    if (entry != QStringLiteral("申请此项"))
        QVERIFY(!window.textBrowser->toPlainText().contains(QStringLiteral("开始申请")));
}

void TestApply::batchAppliesWorkingListInOrder()
{
    MainWindow &window = mainWindow();
    window.show();
    waitForSignIn(window);
    // Replaces the usual pause between products so that three of them fit easily into the wait
    // below; it has to be set before the batch starts.
    window.batchPause = std::chrono::milliseconds(300);
    window.filtrated_items = {TestCatalogue::row(QStringLiteral("甲"), QStringLiteral("3"),
                                                 noPicture, QStringLiteral("1")),
                              TestCatalogue::row(QStringLiteral("乙"), QStringLiteral("2"),
                                                 noPicture, QStringLiteral("2")),
                              TestCatalogue::row(QStringLiteral("丙"), QStringLiteral("1"),
                                                 noPicture, QStringLiteral("3"))};
    window.display();
    // The batch works from filtrated_items, not from the visible rows, so 乙 must still turn up
    // between the other two.
    window.tableWidget->removeRow(1); // still applied for
    window.textBrowser->clear();
    // Out of sight, without a session bus: the log is the batch's alone.
    const std::unique_ptr<QWidget> other = GuiTest::otherWindowActive();

    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        window.textBrowser->toPlainText().contains(QStringLiteral("结束工作！")), 30000);
    // The whole log is compared, so order, blank lines and the closing line count, and any
    // additional message fails the test.
    QCOMPARE(
        window.textBrowser->toPlainText(),
        QStringLiteral(
            "开始批量申请操作\n\n\n开始申请：甲\n\n开始申请：乙\n\n开始申请：丙\n\n结束工作！"));
    // The view is left on the last product of the list.
    QVERIFY(window.web->page()->requestedUrl().toString().endsWith(
        QStringLiteral("/sy_content.html?productId=3")));
}

void TestApply::pageDialogsNeitherOpenNorHoldTheBatch()
{
    // Each page tells the store what its dialog answered: /__dialog?...
    const auto trialPage = [](const char *script) {
        return FakeStore::page(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                              "<script>%1</script></head><body style=\"margin:0\">"
                                              "<div style=\"width:300px;height:300px\">试用</div>"
                                              "</body></html>")
                                   .arg(QString::fromUtf8(script)));
    };
    // Keys with a query give each product a page of its own. The first registers its beforeunload
    // handler before it reports ready; the next three send their report after the dialog call has
    // returned, so a dialog left open would mean no report. Product 5 has no entry and gets the
    // store's own page.
    FakeStore::setRoutes(
        QJsonObject{{QStringLiteral("/sy_content.html?productId=1"),
                     trialPage("addEventListener('beforeunload', function (e) {"
                               "  e.preventDefault(); e.returnValue = '尚未保存'; });"
                               "fetch('/__dialog?ready=1');")},
                    {QStringLiteral("/sy_content.html?productId=2"),
                     trialPage("alert('申请成功\\n请等待审核'); fetch('/__dialog?alert=closed');")},
                    {QStringLiteral("/sy_content.html?productId=3"),
                     trialPage("fetch('/__dialog?confirm=' + confirm('确定申请？'));")},
                    {QStringLiteral("/sy_content.html?productId=4"),
                     trialPage("fetch('/__dialog?prompt=' + prompt('请输入验证码', '1234'));")}});
    MainWindow &window = mainWindow();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    waitForSignIn(window);
    // Long enough for the click on the first page to be made before the batch moves on to the
    // second.
    window.batchPause = std::chrono::milliseconds(2500);
    window.filtrated_items = {TestCatalogue::row(QStringLiteral("离开"), QStringLiteral("5"),
                                                 noPicture, QStringLiteral("1")),
                              TestCatalogue::row(QStringLiteral("提示"), QStringLiteral("4"),
                                                 noPicture, QStringLiteral("2")),
                              TestCatalogue::row(QStringLiteral("确认"), QStringLiteral("3"),
                                                 noPicture, QStringLiteral("3")),
                              TestCatalogue::row(QStringLiteral("输入"), QStringLiteral("2"),
                                                 noPicture, QStringLiteral("4")),
                              TestCatalogue::row(QStringLiteral("普通"), QStringLiteral("1"),
                                                 noPicture, QStringLiteral("5"))};
    window.textBrowser->clear();

    // Any box that comes is noted and closed, so that the test goes on to fail.
    QStringList boxes;
    QTimer watch;
    // A modal box runs its own event loop, in which this timer still fires. The box can thus be
    // closed from here, and the batch is not stuck until the time limit.
    connect(&watch, &QTimer::timeout, this, [&boxes] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            boxes << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    watch.start(20);

    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);
    // The engine asks before leaving only a page that the user has touched.
    FakeStore::waitForRequests(
        [](const QVector<FakeStore::Request> &seen) {
            return std::any_of(seen.begin(), seen.end(), [](const FakeStore::Request &r) {
                return r.path == QStringLiteral("/__dialog?ready=1");
            });
        },
        20000);
    // The first page has reported ready, so its handler is in place. Its 300 by 300 block starts
    // at the corner, which puts the point inside the page.
    QTest::mouseClick(window.web->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
    QTRY_VERIFY_WITH_TIMEOUT(
        window.textBrowser->toPlainText().contains(QStringLiteral("结束工作！")), 60000);
    QTest::qWait(1500);
    watch.stop();

    // Closing the boxes lets the batch finish, so their recorded class names are what makes the
    // test fail.
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char(' '))));
    QStringList pages;
    // Page requests and dialog answers go into one list, which serves both the checks and their
    // failure text.
    for (const FakeStore::Request &r : FakeStore::requests()) {
        if (r.path.startsWith(QStringLiteral("/sy_content.html")) ||
            r.path.startsWith(QStringLiteral("/__dialog")))
            pages << r.path;
    }
    // Each of the five pages must have been asked for; a batch held up by a dialog would be
    // missing the later ones.
    for (int id = 1; id <= 5; ++id)
        QVERIFY2(pages.contains(QStringLiteral("/sy_content.html?productId=%1").arg(id)),
                 qPrintable(pages.join(QLatin1Char(' '))));
    // confirm is accepted, prompt cancelled
    for (const char *answer :
         {"/__dialog?alert=closed", "/__dialog?confirm=true", "/__dialog?prompt=null"})
        QVERIFY2(pages.contains(QString::fromLatin1(answer)), answer);
    // Here it is the presence of the lines that counts, not their order. The line break inside the
    // alert text has become a space, which keeps one dialog to one log line.
    const QStringList lines = GuiTest::logLines(window);
    for (const char *line :
         {"网页 127.0.0.1 询问是否离开，已离开", "网页 127.0.0.1 提示：申请成功 请等待审核",
          "网页 127.0.0.1 请求确认：确定申请？（已自动确定）",
          "网页 127.0.0.1 请求输入：请输入验证码（已自动取消）"})
        QVERIFY2(lines.contains(QString::fromUtf8(line)), qPrintable(lines.join(QLatin1Char('|'))));
}

void TestApply::endlessAlertsKeepTheLogBounded()
{
    const auto trialPage = [](const QString &script) {
        return FakeStore::page(
            QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                           "试用<script>%1</script></body></html>")
                .arg(script));
    };
    // The first page raises 100 alerts and then reports, which shows that all of them were
    // answered. The second never leaves its loop, so its script cannot report anything.
    FakeStore::setRoutes(QJsonObject{
        {QStringLiteral("/sy_content.html?productId=1"),
         trialPage(QStringLiteral("for (var i = 1; i <= 100; ++i) alert('第 ' + i + ' 次');"
                                  "fetch('/__dialog?done=1');"))},
        {QStringLiteral("/sy_content.html?productId=2"),
         trialPage(QStringLiteral("for (var i = 1; ; ++i) alert('第 ' + i + ' 回');"))}});
    MainWindow &window = mainWindow();
    window.show();
    waitForSignIn(window);
    window.textBrowser->clear();
    // Picks out the lines that begin like a dialog message, so start lines and batch messages do
    // not disturb the comparison.
    const auto dialogLines = [&window] {
        QStringList found;
        for (const QString &line : GuiTest::logLines(window)) {
            if (line.startsWith(QStringLiteral("网页 ")))
                found << line;
        }
        return found;
    };
    QStringList expected;
    // Twenty dialogs of a page are written out one by one; the remaining ones are answered without
    // a line.
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("网页 127.0.0.1 提示：第 %1 次").arg(i);

    window.apply(QStringLiteral("1"), QStringLiteral("一百"));
    FakeStore::waitForRequests(
        [](const QVector<FakeStore::Request> &seen) {
            return std::any_of(seen.begin(), seen.end(), [](const FakeStore::Request &r) {
                return r.path == QStringLiteral("/__dialog?done=1");
            });
        },
        60000);
    // All 100 alerts are over at this point, yet the log shows 20 lines and no count so far.
    QTRY_COMPARE(dialogLines(), expected);

    // The count comes when the next page takes the view; that page loops for good.
    window.apply(QStringLiteral("2"), QStringLiteral("不停"));
    // 100 alerts less the 20 listed leave 80. The listing then starts afresh, so the second page
    // gets 20 lines of its own.
    expected << QStringLiteral("网页 127.0.0.1 另有 80 个对话框，已自动应答，未逐条列出");
    for (int i = 1; i <= 20; ++i)
        expected << QStringLiteral("网页 127.0.0.1 提示：第 %1 回").arg(i);
    QTRY_COMPARE_WITH_TIMEOUT(dialogLines(), expected, 30000);

    // A batch goes on as ever while the page holds the view, and the log stays as it was.
    window.batchPause = std::chrono::milliseconds(1000);
    // A single product without a route of its own; what matters is that the batch reaches its
    // closing line while the loop goes on.
    window.filtrated_items = {TestCatalogue::row(QStringLiteral("普通"), QStringLiteral("1"),
                                                 noPicture, QStringLiteral("3"))};
    QTest::mouseClick(window.pushButton_4, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(
        window.textBrowser->toPlainText().contains(QStringLiteral("结束工作！")), 30000);
    QVERIFY(GuiTest::logLines(window).contains(QStringLiteral("开始申请：普通")));
    QTest::qWait(1000);
    // No further dialog lines and no second count, although the page has kept raising alerts
    // during the batch.
    QCOMPARE(dialogLines(), expected);
}

void TestApply::emptyBatch()
{
    MainWindow &window = mainWindow();
    window.textBrowser->clear();
    // click() acts on the button directly, so the window need not be shown. With nothing in the
    // list, the opening and closing messages follow each other with no start line between them.
    window.pushButton_4->click();
    QTRY_VERIFY(window.textBrowser->toPlainText().contains(QStringLiteral("结束工作！")));
    QCOMPARE(window.textBrowser->toPlainText(), QStringLiteral("开始批量申请操作\n\n\n结束工作！"));
}

void TestApply::closingTheWindowDuringBatchEndsTheProgram()
{
    MainWindow &window = mainWindow();
    window.show();
    window.filtrated_items = {TestCatalogue::row(QStringLiteral("甲"), QStringLiteral("3"),
                                                 noPicture, QStringLiteral("1")),
                              TestCatalogue::row(QStringLiteral("乙"), QStringLiteral("2"),
                                                 noPicture, QStringLiteral("2"))};
    window.pushButton_4->click(); // the real 10-second pause
    // Once the first product is in the log, the batch is in the pause before the second, which is
    // the state the window is to be closed in.
    QTRY_VERIFY(window.textBrowser->toPlainText().contains(QStringLiteral("开始申请：甲")));

    // Closing the last window ends the event loop; the pause wakes at once.
    const qint64 elapsed = GuiTest::closeAndRunToEnd(window);
    // The worker thread must have ended along with the event loop, not merely have been told to
    // stop.
    QVERIFY(window.get_thread.get()->isFinished());
    // Three seconds is far below the 10-second pause, so sitting the pause out would be noticed.
    QVERIFY2(elapsed < 3000, "the batch was waited for instead of stopped");
    // Waking from the pause must not carry the batch on to the next product.
    QVERIFY(!window.textBrowser->toPlainText().contains(QStringLiteral("开始申请：乙")));
}

QTEST_MAIN(TestApply)
#include "tst_apply.moc"
